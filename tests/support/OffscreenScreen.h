#pragma once
// The offscreen platform with one screen of a chosen size (its default is 800 x 600), optionally
// with window frames. Call it before the program's QApplication exists, as a static initializer.
#include <QByteArray>
#include <QFile>
#include <QString>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace testing_support {

inline bool offscreenScreen(int width, int height, bool frames)
{
    const std::string name =
        "kavro-offscreen-" + std::to_string(width) + "x" + std::to_string(height) + (frames ? "-frames" : "") + ".json";
    const std::filesystem::path file = std::filesystem::temp_directory_path() / name;
    // Test programs run in parallel and share the file: each writes its own copy and renames it
    // into place, so no reader ever meets a file another program is still writing.
    std::filesystem::path own = file;
    own += "." + std::to_string(::getpid());
    {
        std::ofstream out(own);
        out << "{\"windowFrameMargins\": " << (frames ? "true" : "false")
            << ", \"screens\": [{\"name\": \"kavro\", \"x\": 0, \"y\": 0, \"width\": " << width
            << ", \"height\": " << height << ", \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}]}";
    }
    std::filesystem::rename(own, file);
    qputenv("QT_QPA_PLATFORM",
            QByteArray("offscreen:configfile=") + QFile::encodeName(QString::fromStdString(file.string())));
    return true;
}

} // namespace testing_support
