#pragma once
// Every message box, question and file dialog goes through this, so tests can script
// the answers. GUI thread only.
#include <deque>
#include <string>
#include <vector>

namespace zelvo {

enum class DialogButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class DialogAnswer { Ok, Cancel, Yes, No };

struct FileDialogRequest {
    std::string title;
    std::string filter;  // "Table Files (*.tbl)|*.tbl"
    std::string defaultExtension;
    std::string initialFolder;
    std::string proposedName;
};

class UserDialogs {
public:
    virtual ~UserDialogs() = default;
    virtual DialogAnswer MessageBox(const std::string& text, const std::string& title,
                                    DialogButtons buttons = DialogButtons::Ok) = 0;
    // Empty string when cancelled.
    virtual std::string OpenFile(const FileDialogRequest& request) = 0;
    virtual std::string SaveFile(const FileDialogRequest& request) = 0;
};

// Scripted answers for tests; records everything shown.
class ScriptedDialogs final : public UserDialogs {
public:
    struct Shown {
        std::string text;
        std::string title;
    };
    DialogAnswer MessageBox(const std::string& text, const std::string& title,
                            DialogButtons buttons) override {
        shown.push_back({text, title});
        if (!answers.empty()) {
            const DialogAnswer a = answers.front();
            answers.pop_front();
            return a;
        }
        return buttons == DialogButtons::Ok || buttons == DialogButtons::OkCancel ? DialogAnswer::Ok
                                                                                  : DialogAnswer::Yes;
    }
    std::string OpenFile(const FileDialogRequest& request) override { return NextFile(request); }
    std::string SaveFile(const FileDialogRequest& request) override { return NextFile(request); }

    std::deque<DialogAnswer> answers;
    std::deque<std::string> files;
    std::vector<Shown> shown;
    std::vector<FileDialogRequest> fileRequests;

private:
    std::string NextFile(const FileDialogRequest& request) {
        fileRequests.push_back(request);
        if (files.empty()) return {};
        std::string f = files.front();
        files.pop_front();
        return f;
    }
};

}  // namespace zelvo
