#pragma once
// The bank files of the shared reference folder, read in place.
#include <QString>

namespace testing_support {

inline QString cnabSample(const char* name)
{
    return QStringLiteral(KAVRO_SHARED_DIR "/reference/cnab-samples/") + QString::fromLatin1(name);
}

} // namespace testing_support
