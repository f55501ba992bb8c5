// Planted faults for scripts/tidy.sh: it fails unless clang-tidy reports each of them. Not part of the build.
#include <string>
#include <utility>

namespace planted {

// A name with a double underscore is reserved to the implementation.
int reserved__name = 0;

// A double silently cut down to an int.
int narrowed(double d) {
    int i = d;
    return i;
}

// A string read after it was moved away.
std::size_t readAfterMove() {
    std::string s = "ball";
    std::string t = std::move(s);
    return s.size() + t.size();
}

}  // namespace planted
