// The main window for the tests of ui/: private XDG folders with a settings
// file (so that no greeting is shown), and the window opened on a glossary.
#pragma once

#include "tests/platform/guitest.h"
#include "ui/qmmain.h"

#include <QTest>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <utility>

namespace qm::test {

class WindowFixture {
public:
    WindowFixture() { xdg.WriteDefaultSettings(); }

    // The window on argument (none: an untitled glossary), not yet shown.
    static std::unique_ptr<TQMMainForm> Start(const std::filesystem::path& argument = {}) {
        return std::make_unique<TQMMainForm>(argument);
    }
    // The window shown and exposed; throws when it is not.
    static std::unique_ptr<TQMMainForm> Show(std::unique_ptr<TQMMainForm> form) {
        form->show();
        if (!QTest::qWaitForWindowExposed(form.get()))
            throw std::runtime_error("the window was not shown");
        return form;
    }
    static std::unique_ptr<TQMMainForm> StartShown(const std::filesystem::path& argument = {}) {
        return Show(Start(argument));
    }

    FreshXdg xdg;
};

} // namespace qm::test
