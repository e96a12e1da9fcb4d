#pragma once

// Skin archives made at test time with libzip, hostile ones included: the installer must meet
// them exactly as an archive from the internet would reach it.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

#include <filesystem>
#include <string>
#include <vector>

namespace sorvane::testing {

enum class ZipKind { File, Folder, Link };

struct ZipEntry {
    std::string name;
    std::string data;
    ZipKind kind = ZipKind::File;
    bool deflate = true;
    // Traditional PKWARE encryption under this password; empty for none.
    std::string password = {};
};

inline void makeZip(const std::filesystem::path& path, const std::vector<ZipEntry>& entries) {
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr) << "libzip error " << error;
    for (const auto& e : entries) {
        zip_int64_t index = -1;
        if (e.kind == ZipKind::Folder) {
            index = zip_dir_add(archive, e.name.c_str(), 0);
        } else {
            // libzip reads the data only at zip_close, while entries still holds it.
            zip_source_t* source = zip_source_buffer(archive, e.data.data(), e.data.size(), 0);
            index = zip_file_add(archive, e.name.c_str(), source, ZIP_FL_OVERWRITE);
            if (index >= 0) {
                zip_set_file_compression(archive, static_cast<zip_uint64_t>(index),
                                         e.deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
            }
            if (index >= 0 && e.kind == ZipKind::Link) {
                zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0,
                                                 ZIP_OPSYS_UNIX, (S_IFLNK | 0777u) << 16);
            }
            if (index >= 0 && !e.password.empty()) {
                ASSERT_EQ(zip_file_set_encryption(archive, static_cast<zip_uint64_t>(index),
                                                  ZIP_EM_TRAD_PKWARE, e.password.c_str()),
                          0)
                    << zip_strerror(archive);
            }
        }
        ASSERT_GE(index, 0) << e.name << ": " << zip_strerror(archive);
    }
    ASSERT_EQ(zip_close(archive), 0) << zip_strerror(archive);
}

} // namespace sorvane::testing
