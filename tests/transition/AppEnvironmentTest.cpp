// The widget tests need one QApplication for the whole program (offscreen platform).
#include "support/TestSupport.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace {

class ApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        app_ = new QApplication(argc_, argv_);
    }
    void TearDown() override {
        delete app_;
        app_ = nullptr;
    }

private:
    int argc_ = 1;
    char name_[16] = "transition";
    char* argv_[2] = {name_, nullptr};
    QApplication* app_ = nullptr;
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

// Tests that ask for the shared helper's application get this program's one: a second
// QApplication would set up Qt's process-wide widget state again over the first's (whose
// blocks the leak check then finds unreferenced at exit).
TEST(ApplicationEnvironmentTest, TheHelpersApplicationIsTheProgramsOne) {
    QCoreApplication* const running = QCoreApplication::instance();
    ASSERT_NE(running, nullptr);
    EXPECT_EQ(&TestApplication(), running);
    EXPECT_EQ(QCoreApplication::instance(), running);
}

} // namespace
