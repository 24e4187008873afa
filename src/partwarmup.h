// The parts' warm-up. The driver builds its code for a state combination at the first draw that
// uses it, and a part's first frame is the first to use most of its own; so before a part first
// runs it draws its first frame into the back buffer through a one-pixel scissor (the code is
// built all the same, the pixels cost nothing). The parts the script starts at its first time
// are warmed so before the demo starts; the others wait and are warmed one between each two
// frames after it, in the order the script starts them, each after one draw of every object it
// made: the load waits only for what the first frame needs.
#ifndef BRAKMOOR_PARTWARMUP_H
#define BRAKMOOR_PARTWARMUP_H

#include <deque>
#include <memory>
#include <vector>

class SceneObject;
class Texture;

namespace dsys {
class Part;
}

class PartWarmUp {
public:
    PartWarmUp();
    ~PartWarmUp();
    PartWarmUp(const PartWarmUp &) = delete;
    PartWarmUp &operator=(const PartWarmUp &) = delete;

    // A part as constructed, with the objects its construction made; in construction order.
    void add(dsys::Part *part, std::vector<SceneObject *> objects);

    // Before the demo starts (its script not open): reads `script_path` for the time each added
    // part is first started (following renames); warms those started at the script's first such
    // time; the others wait, earliest first. A part the script never starts is not warmed.
    // Leaves the demo system as a seek to 0 does, new render targets and the back buffer
    // cleared.
    void warm_first(const char *script_path);

    // Between two frames: warms the next waiting part that is still registered, is not running
    // and is first started after `demo_ms`, unless the frame was a running part's first (which
    // is not to be slowed). The show's render targets and the render layer's
    // matrices stay as they were and the part's carried state is a fresh one's again. false
    // when no part waits.
    bool warm_next(unsigned long demo_ms);

    // After a seek to `demo_ms`: a part started before then holds what its frames left, which
    // a warm-up would lose; it no longer waits.
    void sought(unsigned long demo_ms);

    // The parts still waiting, in the order they will be warmed.
    std::vector<dsys::Part *> waiting() const;

    // Nothing waits any more.
    void clear();

private:
    struct Entry {
        dsys::Part *part;
        std::vector<SceneObject *> objects;
        unsigned long first_start;  // demo ms
    };
    // Its first frame, after one draw of each of its objects when `objects_too`.
    static void warm(const Entry &entry, bool objects_too);

    std::vector<Entry> added;  // until warm_first
    std::deque<Entry> queue;  // waiting, earliest first start first
    std::vector<dsys::Part *> seen_running;  // by warm_next, whose first frame has been drawn
    // Stand-ins for the render targets while a waiting part draws.
    std::vector<std::unique_ptr<Texture>> spare_targets;
};

#endif
