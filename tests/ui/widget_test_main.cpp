#include <gtest/gtest.h>

#include <QApplication>
#include <QByteArray>

// Widget tests drive real widgets in their own process. They run on Qt's
// offscreen platform unless QT_QPA_PLATFORM names another one (xcb, to
// watch them).
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
