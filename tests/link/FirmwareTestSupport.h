#pragma once
// Firmware package fixtures: ZIP archives written with libzip.

#include <gtest/gtest.h>
#include <QByteArray>
#include <QFile>
#include <QString>
#include <zip.h>

#include <string>
#include <utility>
#include <vector>

using TZipEntries = std::vector<std::pair<std::string, QByteArray>>;

// Writes an archive whose entries are encrypted with the password (none when empty).
// Call it under ASSERT_NO_FATAL_FAILURE.
inline void WriteZip(const QString& fileName, const TZipEntries& entries, const QString& password,
                     zip_uint16_t method = ZIP_EM_AES_256) {
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(fileName).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr);
    for (const auto& [name, data] : entries) {
        zip_source_t* source =
            zip_source_buffer(archive, data.constData(), static_cast<zip_uint64_t>(data.size()), 0);
        ASSERT_NE(source, nullptr);
        const zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
        ASSERT_GE(index, 0);
        if (!password.isEmpty()) {
            ASSERT_EQ(zip_file_set_encryption(archive, static_cast<zip_uint64_t>(index), method,
                                              password.toUtf8().constData()),
                      0);
        }
    }
    ASSERT_EQ(zip_close(archive), 0) << zip_strerror(archive);
}
