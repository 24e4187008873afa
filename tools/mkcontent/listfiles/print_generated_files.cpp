// Prints the content contract's list of generated files, one per line. The build compiles and
// runs this at configure time to take its list of mkcontent's outputs from src/showcontent.h.
#include <cstdio>

#include "showcontent.h"

int main()
{
    for (const char *file : showcontent::GENERATED_FILES)
        std::printf("%s\n", file);
    return 0;
}
