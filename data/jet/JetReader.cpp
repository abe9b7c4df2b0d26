#include "data/jet/JetReader.h"

namespace jet {

std::unique_ptr<Database> Database::open(const std::string& path) {
    throw Error(path + ": the Access reader is not built yet");
}

} // namespace jet
