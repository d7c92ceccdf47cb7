// The main of every test program. It takes the C library's locale from the environment, as a Qt
// program's start does (QCoreApplication calls setlocale(LC_ALL, "")): run under the users'
// LANG=pt_BR.UTF-8, a conversion between text and number that depends on it fails a test.
#include <clocale>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    std::setlocale(LC_ALL, "");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
