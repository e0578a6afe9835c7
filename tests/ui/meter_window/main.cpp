#include <gtest/gtest.h>

#include <QGuiApplication>
#include <vector>

// The tests measure text with the program's fonts, which needs a Qt
// application in this process; it never shows anything, so it runs
// offscreen (the program under test gets the test's X server instead).
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    std::vector<char*> qtArguments{argv[0], const_cast<char*>("-platform"), const_cast<char*>("offscreen")};
    int qtCount = static_cast<int>(qtArguments.size());
    QGuiApplication application(qtCount, qtArguments.data());
    return RUN_ALL_TESTS();
}
