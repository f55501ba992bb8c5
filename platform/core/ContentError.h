#pragma once
#include <stdexcept>
#include <string>

namespace nb {

// Thrown when game code meets missing or malformed content while playing (an empty handle, a wrong
// value). The engine catches it at the boundary of the handler that was running and logs it once.
class ContentError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Thrown by the content loader: the message names the file and the JSON path inside it.
class ContentLoadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace nb
