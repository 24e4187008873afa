/* A stand-in for ffmpeg, built for both systems: takes the pictures piped to it, then fails as a
   full disk would (FAKE_FFMPEG=full: the system's reason on its standard error, status 1) or
   writes a few bytes into the file it was given and says a line of its own (status 0). */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char **argv)
{
    char buffer[65536];
    const char *mode = getenv("FAKE_FFMPEG");
    const char *out = argv[argc - 1];
    int piped = 0;
    for (int i = 1; i < argc; ++i)
        if (strcmp(argv[i], "pipe:0") == 0)
            piped = 1;
    if (piped)
        while (fread(buffer, 1, sizeof buffer, stdin) > 0) {
        }
    if (mode && strcmp(mode, "full") == 0) {
        fprintf(stderr, "%s: No space left on device\n", out);
        return 1;
    }
    FILE *f = fopen(strncmp(out, "file:", 5) == 0 ? out + 5 : out, "wb");
    if (!f)
        return 1;
    fputs("not a video", f);
    fclose(f);
    fprintf(stderr, "fake ffmpeg: %s written\n", piped ? "pictures" : "sound");
    return 0;
}
