// The help viewer: a window of its own that shows one topic of a help file (see help_file.h)
// beside the list of all topics. One window serves every request; asking again brings it to
// the front on the new topic.
#pragma once

#include <windows.h>
// platform::Dialogs has a MessageBox member; the Windows macro would rename it.
#undef MessageBox

#include <string>

#include "platform/platform.h"
#include "ui/win32/help_file.h"

namespace corvane::ui::win32 {

class HelpViewerWindow final : public platform::HelpViewer {
public:
    // `dialogs` shows the viewer's own messages (a missing file or topic).
    HelpViewerWindow(HINSTANCE instance, platform::Dialogs& dialogs);
    ~HelpViewerWindow() override;
    HelpViewerWindow(const HelpViewerWindow&) = delete;
    HelpViewerWindow& operator=(const HelpViewerWindow&) = delete;

    // Command 1 shows topic `context`; 2 closes the viewer; any other shows the first topic.
    void Show(uintptr_t ownerWindow, const std::string& file, int32_t context,
              int16_t command) override;

    // For the message loop: Tab between the topic list and the text, Escape closes.
    bool PreTranslate(MSG& msg);

    HWND Window() const { return hwnd_; }
    HWND TopicList() const { return list_; }
    HWND TopicText() const { return text_; }

private:
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp);
    void OnCreate();
    void OnSize(int width, int height);
    void Layout();
    void MeasureTopics();
    void OnCommand(UINT id, UINT code);
    bool EnsureWindow();
    void ShowTopic(size_t index);
    void Tell(uintptr_t owner, const std::string& text);

    HINSTANCE instance_;
    platform::Dialogs& dialogs_;
    HWND hwnd_ = nullptr;
    HWND list_ = nullptr;
    HWND text_ = nullptr;
    HFONT font_ = nullptr;
    int dpi_ = 96;
    // The width the topic list asks for: its longest name, margins and a scroll bar.
    int listWidth_ = 0;
    HelpFile file_;
    std::string path_;
};

}  // namespace corvane::ui::win32
