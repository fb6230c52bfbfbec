// Tests that create message targets or pump messages run with a QCoreApplication on the main
// thread; linking pal_msg_testapp installs one for the whole test program.

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <memory>

namespace {

class AppEnvironment : public testing::Environment {
public:
    void SetUp() override { app_ = std::make_unique<QCoreApplication>(argc_, argv_); }
    void TearDown() override { app_.reset(); }
    // A test that ends its process with std::exit (a check in a fresh process) destroys this
    // environment among the exit handlers, after Qt's own statics have gone: the application is
    // left to the process then, as one on main's stack would be.
    ~AppEnvironment() override { (void)app_.release(); }

private:
    int argc_ = 1;
    char name_[16] = "qbtest";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QCoreApplication> app_;
};

[[maybe_unused]] testing::Environment* const g_env = testing::AddGlobalTestEnvironment(new AppEnvironment);

}  // namespace
