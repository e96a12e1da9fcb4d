// Packs a skin folder tree into a ZIP archive whose root is the folder's content.
// Entries are sorted and carry a fixed time stamp so the archive is the same on every build.
#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

// Returns 2 for a wrong argument count, 1 when a libzip step fails and 0 once the archive is
// written.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: pack_skin_archive SKIN_FOLDER OUTPUT.zip\n");
        return 2;
    }
    const fs::path root = argv[1];
    const fs::path output = argv[2];
    std::vector<fs::path> files;
    // Only regular files are listed, so an empty folder leaves no trace; with root "skins",
    // skins/a/b.png is stored as a/b.png.
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) {
            files.push_back(fs::relative(entry.path(), root));
        }
    }
    // Directory iteration has no specified order.
    std::sort(files.begin(), files.end());

    // ZIP_EXCL below refuses an existing file, so the previous output has to go first; a missing
    // one is no error here.
    fs::remove(output);
    int error = 0;
    zip_t* archive = zip_open(output.c_str(), ZIP_CREATE | ZIP_EXCL, &error);
    if (archive == nullptr) {
        std::fprintf(stderr, "pack_skin_archive: cannot create %s (libzip error %d)\n",
                     output.c_str(), error);
        return 1;
    }
    constexpr time_t fixedTime = 1767225600; // 2026-01-01, keeps builds reproducible
    for (const auto& relative : files) {
        const std::string full = (root / relative).string();
        // Start 0 and length -1 mean the whole file. Its data is read at zip_close, so the file
        // must stay in place until then.
        zip_source_t* source = zip_source_file(archive, full.c_str(), 0, -1);
        if (source == nullptr) {
            std::fprintf(stderr, "pack_skin_archive: cannot read %s\n", full.c_str());
            zip_discard(archive);
            return 1;
        }
        // A successful add hands the source to the archive; only after a failed one must it be
        // freed here.
        const zip_int64_t index =
            zip_file_add(archive, relative.generic_string().c_str(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(source);
            std::fprintf(stderr, "pack_skin_archive: cannot add %s\n", full.c_str());
            zip_discard(archive);
            return 1;
        }
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 9);
        zip_file_set_mtime(archive, static_cast<zip_uint64_t>(index), fixedTime, 0);
    }
    // Compression and writing happen here, so errors from the queued files can still surface.
    if (zip_close(archive) != 0) {
        std::fprintf(stderr, "pack_skin_archive: cannot write %s\n", output.c_str());
        return 1;
    }
    return 0;
}
