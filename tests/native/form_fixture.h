// The main window over the POSIX platform on temporary drives, and a recorder of refresh runs.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/posix_fixture.h"
#include "ui/frm_corvane.h"

namespace corvane::testing {

class FormTest : public ::testing::Test {
protected:
    // Creates the window and runs start-up with `argument` on the command line.
    ui::frmCorvane& Start(const std::string& argument = {}) {
        fx.process.argument = argument;
        form = std::make_unique<ui::frmCorvane>(fx.services);
        form->Form_Load();
        return *form;
    }

    std::vector<std::string> Recent() const {
        std::vector<std::string> items;
        for (int n = 1; n <= 9; ++n) items.push_back(form->mnuDir(n).Caption());
        return items;
    }

    void SetRecent(const std::vector<std::string>& items) {
        for (int n = 1; n <= 9; ++n) form->mnuDir(n).SetCaption(items.at(n - 1));
    }

    // Everything that names the shown place agrees on `path`.
    void ExpectShowing(const std::string& path) {
        ASSERT_FALSE(form->drvDisk.Drive().empty());
        EXPECT_EQ(std::toupper(static_cast<unsigned char>(form->drvDisk.Drive()[0])),
                  std::toupper(static_cast<unsigned char>(path[0])));
        EXPECT_EQ(form->dirDirectory.Path(), path);
        EXPECT_EQ(form->filFile.Path(), path);
        EXPECT_EQ(fx.services.location->CurrentDirectory(), path);
        EXPECT_EQ(form->form.Caption(), "Corvane - " + path);
        EXPECT_EQ(form->txtFileCount.Text(), " " + std::to_string(form->filFile.Count()));
        EXPECT_EQ(form->mnuDir(1).Caption(), path);
    }

    PosixFixture fx;
    std::unique_ptr<ui::frmCorvane> form;  // after fx: destroyed first
};

// Records every run of the refresh: the count box is set once per run (step 2) and the window
// caption once per run (step 4). Both are put back to a mark after each run so that a run that
// writes the same text again is still seen.
class RefreshRecorder : public ui::ControlObserver {
public:
    struct Run {
        std::string listed;   // the file list's directory when the count was shown
        std::string caption;  // the window caption the run set
    };

    explicit RefreshRecorder(ui::frmCorvane& form) : form_(form) {
        form_.txtFileCount.SetText(kMark);
        form_.form.SetCaption(kMark);
        form_.observer.observer = this;
    }
    ~RefreshRecorder() override { form_.observer.observer = nullptr; }

    void OnChanged(ui::Control& control, ui::Prop what) override {
        if (&control == &form_.txtFileCount && what == ui::Prop::Text &&
            form_.txtFileCount.Text() != kMark) {
            runs.push_back({form_.filFile.Path(), {}});
            form_.txtFileCount.SetText(kMark);
        } else if (&control == &form_.form && what == ui::Prop::Caption &&
                   form_.form.Caption() != kMark) {
            if (!runs.empty()) runs.back().caption = form_.form.Caption();
            form_.form.SetCaption(kMark);
        }
    }

    std::vector<Run> runs;

private:
    static constexpr const char* kMark = "\x01";
    ui::frmCorvane& form_;
};

}  // namespace corvane::testing
