// SPDX-License-Identifier: GPL-3.0-or-later
// The Qt application object of a test program: it lives for the whole run, as
// in the program, and goes before exit while the platform it stands on is
// still there. Closing one test's window must not end the others' event handling.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace quillamet::test {

template <class Application>
class ApplicationEnvironment : public ::testing::Environment {
public:
    explicit ApplicationEnvironment(const char *program) : program_(program) {}
    void SetUp() override
    {
        application_ = std::make_unique<Application>(argc_, argv_);
        application_->setQuitOnLastWindowClosed(false);
    }
    void TearDown() override { application_.reset(); }

private:
    // Qt keeps argc and argv for the application's lifetime.
    std::string program_;
    int argc_ = 1;
    char *argv_[2] = {program_.data(), nullptr};
    std::unique_ptr<Application> application_;
};

// Registers the application object of the test program named `program`.
template <class Application>
::testing::Environment *addApplication(const char *program)
{
    return ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment<Application>(program));
}

}  // namespace quillamet::test
