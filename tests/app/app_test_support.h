#pragma once

#include "app/main_window.h"
#include "platform/user_output.h"

#include <QTemporaryDir>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

// Records what the window would show, instead of showing it.
class RecordingOutput : public UserOutput {
public:
    void showError(const std::string& text) override { shown.push_back("error: " + text); }
    void showMessage(const std::string& text) override { shown.push_back("message: " + text); }
    void showWarning(const std::string& text) override { shown.push_back("warning: " + text); }
    void openUrl(const std::string& url) override { shown.push_back("open: " + url); }

    std::vector<std::string> shown;
};

// Two Soccer matches and one Basketball match whose "150" has no sign, so it cannot be shown
// in decimal odds.
extern const char* const OddsFixture;

// A window started in a fresh folder, with or without odds.xml.
struct TestWindow {
    explicit TestWindow(const char* odds = OddsFixture,
                        const std::string& feedUrl = "http://127.0.0.1:9/unused");

    // The window's folder with `feedUrl` as the address of its Updates.
    FeedLocation feed(const std::string& feedUrl) const;
    void writeOdds(const char* odds) const;
    void removeOdds() const;
    template <typename Control = QWidget> Control* control(const char* name) const {
        return window->findChild<Control*>(QString::fromLatin1(name));
    }

    QTemporaryDir dir;
    RecordingOutput output;
    std::unique_ptr<MainWindow> window;
};

// Starts a stand-in for the desktop's URL opener as the window starts the browser, and returns
// the paths that the started program's open descriptors name; empty when it did not report.
// Safe to call from any thread.
std::vector<std::string> descriptorsOfStartedBrowser();

// Makes sure the application's identity, look and pictures are set up once.
void setUpTestApplication();
