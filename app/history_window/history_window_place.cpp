#include "app/history_window/history_window_place.h"

#include "platform/qt/window_centring.h"

#include <QApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <array>
#include <optional>
#include <vector>

namespace {

enum class Side { Right, Left, Below, Above };

// A place for the frame: its corner, the part of the screen it may take, and the way further
// windows step, away from what it stands beside.
struct Spot {
    QRect region;
    QPoint corner;
    QPoint away;
};

// The part of `available` on `side` of `avoided`.
QRect regionBeside(const QRect& available, const QRect& avoided, Side side) {
    QRect region = available;
    switch (side) {
    case Side::Right:
        region.setLeft(std::max(region.left(), avoided.right() + 1));
        break;
    case Side::Left:
        region.setRight(std::min(region.right(), avoided.left() - 1));
        break;
    case Side::Below:
        region.setTop(std::max(region.top(), avoided.bottom() + 1));
        break;
    case Side::Above:
        region.setBottom(std::min(region.bottom(), avoided.top() - 1));
        break;
    }
    return region;
}

// The corner of `frame` moved the least that puts it inside `region`; a frame larger than the
// region keeps its top-left corner, and so its title bar, inside.
QPoint movedInto(const QRect& region, const QRect& frame) {
    return {std::max(region.left(), std::min(frame.left(), region.right() - frame.width() + 1)),
            std::max(region.top(), std::min(frame.top(), region.bottom() - frame.height() + 1))};
}

// The places beside `avoided`, in the order of `sides`, whose side of the screen holds the whole
// frame, each as near `wanted` as that side lets it be.
std::vector<Spot> spotsBeside(const QRect& available, const QRect& avoided, const QRect& wanted,
                              const std::array<Side, 4>& sides) {
    std::vector<Spot> spots;
    for (const Side side : sides) {
        const QRect region = regionBeside(available, avoided, side);
        if (region.width() < wanted.width() || region.height() < wanted.height())
            continue;
        const QPoint away{side == Side::Left ? -1 : 1, side == Side::Above ? -1 : 1};
        spots.push_back({region, movedInto(region, wanted), away});
    }
    return spots;
}

// Over the main window, centred as the message boxes are, and off the selected row by the least
// move where the screen has room for that: into the half of the window away from the row.
Spot centredOffRow(const HistoryPlacement& placement) {
    QRect centred{QPoint{}, placement.frame};
    centred.moveCenter(placement.mainFrame.center());
    centred.moveTopLeft(movedInto(placement.available, centred));
    if (placement.selectedRow.isEmpty())
        return {placement.available, centred.topLeft(), {1, 1}};
    const std::vector<Spot> spots =
        spotsBeside(placement.available, placement.selectedRow, centred,
                    {Side::Below, Side::Above, Side::Right, Side::Left});
    if (spots.empty())
        return {placement.available, centred.topLeft(), {1, 1}};
    return *std::min_element(spots.begin(), spots.end(), [&](const Spot& a, const Spot& b) {
        return (a.corner - centred.topLeft()).manhattanLength() <
               (b.corner - centred.topLeft()).manhattanLength();
    });
}

// The spot's corner moved on a step for each open window, as far as its region has room, then
// round again from the start, so that each window stands apart from the one before.
QPoint steppedOn(const Spot& spot, const QSize& frame, int openWindows, int step) {
    const QRect& region = spot.region;
    const int roomX =
        std::max(0, spot.away.x() > 0 ? region.right() - (spot.corner.x() + frame.width() - 1)
                                      : spot.corner.x() - region.left());
    const int roomY =
        std::max(0, spot.away.y() > 0 ? region.bottom() - (spot.corner.y() + frame.height() - 1)
                                      : spot.corner.y() - region.top());
    if (step <= 0 || openWindows <= 0 || std::max(roomX, roomY) < step)
        return spot.corner;
    const int steps = openWindows % (std::max(roomX, roomY) / step + 1);
    return spot.corner + QPoint{std::min(steps * step, roomX) * spot.away.x(),
                                std::min(steps * step, roomY) * spot.away.y()};
}

} // namespace

QPoint historyWindowPlace(const HistoryPlacement& placement) {
    const QRect wanted{placement.mainFrame.topLeft(), placement.frame};
    const std::vector<Spot> beside =
        spotsBeside(placement.available, placement.mainFrame, wanted,
                    {Side::Right, Side::Left, Side::Below, Side::Above});
    const Spot spot = beside.empty() ? centredOffRow(placement) : beside.front();
    return steppedOn(spot, placement.frame, placement.openWindows, placement.step);
}

void placeHistoryWindow(QWidget& window, const QWidget& mainWindow, const QRect& selectedRow,
                        int openWindows) {
    // The window manager frames it as it framed the main window, as far as can be told before
    // it does; offscreen there is no frame, and the style's title bar sets the step.
    const QWindow* mainHandle = mainWindow.windowHandle();
    const QMargins expected = mainHandle ? mainHandle->frameMargins() : QMargins{};
    const QRect available = mainWindow.screen()->availableGeometry();
    const QRect mainFrame = mainWindow.frameGeometry();
    window.adjustSize();
    placeByFrame(
        window,
        [=](const QSize& size, const QMargins& margins) {
            const int titleBar =
                margins.top() > 0 ? margins.top()
                                  : QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight);
            return historyWindowPlace(
                {available, mainFrame, selectedRow, size.grownBy(margins), openWindows, titleBar});
        },
        expected);
}
