// libFuzzer target for the image header reader. Besides the sanitizers' checks it compares the
// buffer reader with the file reader, which reads in two steps and must still see the same
// header.
#include "imageinfo/image_header.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

namespace {

int memoryFile() {
    static const int fd = ::memfd_create("image_header_fuzz", 0);
    return fd;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const sorvane::ImageInfo fromBytes = sorvane::imageInfoFromBytes({data, size});

    const int fd = memoryFile();
    if (fd < 0 || ::ftruncate(fd, 0) != 0 ||
        ::pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) {
        std::perror("image_header_fuzz: memory file");
        std::abort();
    }
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    const sorvane::ImageInfo fromFile = sorvane::ReadImageInfo(path);
    if (!(fromFile == fromBytes)) {
        std::fprintf(stderr, "file reader and buffer reader disagree\n");
        std::abort();
    }
    if (fromBytes.PNGWidth < 0 || fromBytes.PNGWidth > 65535 || fromBytes.PNGHeight < 0 ||
        fromBytes.PNGHeight > 65535 || fromBytes.ImageType < 0 || fromBytes.ImageType > 4) {
        std::abort();
    }
    return 0;
}
