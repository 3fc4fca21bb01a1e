// The reference for start-up: an empty Qt Widgets program that shows a window of Brenlow's size
// and quits once the window has been painted.
#include <QApplication>
#include <QTimer>
#include <QWidget>

namespace {

class EmptyWindow : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        // Queued, so that the paint that brought us here is finished first.
        QTimer::singleShot(0, qApp, &QApplication::quit);
    }
};

} // namespace

int main(int argc, char** argv) {
    QApplication application{argc, argv};
    EmptyWindow window;
    window.setFixedSize(782, 279);
    window.show();
    return application.exec();
}
