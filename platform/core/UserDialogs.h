#pragma once
// Every message box, question and file dialog goes through this, so tests can script
// the answers. GUI thread only.
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace zelvo {

enum class DialogButtons { Ok, OkCancel, YesNo, YesNoCancel, SaveDiscardCancel };
enum class DialogAnswer { Ok, Cancel, Yes, No, Save, Discard };

struct FileDialogRequest {
    std::string title;
    std::string filter;  // "Table Files (*.tbl)|*.tbl"
    std::string defaultExtension;
    std::string initialFolder;
    std::string proposedName;

    // The file name the dialog starts with: the proposed name in the initial folder;
    // empty when no name is proposed.
    std::string StartName() const {
        if (proposedName.empty()) return {};
        return (std::filesystem::path(initialFolder) / proposedName).string();
    }
};

// How a file dialog ended: the file name it held when it closed (chosen, typed, or the
// one it started with) and whether the user cancelled.
struct FileDialogResult {
    std::string file;
    bool cancelled = false;

    FileDialogResult() = default;
    // Not explicit: a chosen file is a result, so scripts list files by name.
    FileDialogResult(std::string name, bool wasCancelled = false)  // NOLINT(google-explicit-constructor)
        : file(std::move(name)), cancelled(wasCancelled) {}
};

class UserDialogs {
public:
    virtual ~UserDialogs() = default;
    virtual DialogAnswer MessageBox(const std::string& text, const std::string& title,
                                    DialogButtons buttons = DialogButtons::Ok) = 0;
    virtual FileDialogResult OpenFile(const FileDialogRequest& request) = 0;
    virtual FileDialogResult SaveFile(const FileDialogRequest& request) = 0;
};

// Scripted answers for tests; records everything shown. Without a scripted answer a
// question gets its first button.
class ScriptedDialogs final : public UserDialogs {
public:
    struct Shown {
        std::string text;
        std::string title;
    };
    DialogAnswer MessageBox(const std::string& text, const std::string& title,
                            DialogButtons buttons) override {
        shown.push_back({text, title});
        if (onMessage) onMessage(shown.back());
        if (!answers.empty()) {
            const DialogAnswer a = answers.front();
            answers.pop_front();
            return a;
        }
        switch (buttons) {
            case DialogButtons::Ok:
            case DialogButtons::OkCancel:
                return DialogAnswer::Ok;
            case DialogButtons::SaveDiscardCancel:
                return DialogAnswer::Save;
            default:
                return DialogAnswer::Yes;
        }
    }
    FileDialogResult OpenFile(const FileDialogRequest& request) override { return NextFile(request); }
    FileDialogResult SaveFile(const FileDialogRequest& request) override { return NextFile(request); }

    std::deque<DialogAnswer> answers;
    // How the next file dialogs end; when none is left, the dialog is cancelled holding
    // the name it started with.
    std::deque<FileDialogResult> files;
    std::vector<Shown> shown;
    std::vector<FileDialogRequest> fileRequests;
    // Runs while each message box is up, so a test can look at the program then.
    std::function<void(const Shown&)> onMessage;
    // Runs while each file dialog is up.
    std::function<void(const FileDialogRequest&)> onFile;

private:
    FileDialogResult NextFile(const FileDialogRequest& request) {
        fileRequests.push_back(request);
        if (onFile) onFile(request);
        if (files.empty()) return {request.StartName(), true};
        FileDialogResult f = std::move(files.front());
        files.pop_front();
        return f;
    }
};

}  // namespace zelvo
