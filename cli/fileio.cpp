#include "cli/fileio.h"

#include "model/atomicfile.h"

#include <stdexcept>

namespace qm::cli {

std::string ReadWholeFile(const std::filesystem::path& path) {
    FileSource source(path);
    std::string bytes(source.Size(), '\0');
    size_t used = 0;
    while (used < bytes.size()) {
        size_t n = source.Read(bytes.data() + used, bytes.size() - used);
        if (n == 0)
            break; // the file shrank while being read
        used += n;
    }
    bytes.resize(used);
    return bytes;
}

void ReplaceFile(const std::filesystem::path& path, std::string_view bytes) {
    AtomicFile file(path);
    file.Write(bytes.data(), bytes.size());
    file.Commit();
}

} // namespace qm::cli
