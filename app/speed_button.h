#pragma once

class QString;
class QToolButton;
class QWidget;

// A flat speed button: no frame at rest, a raised frame under the pointer, sunken while
// pressed or down. It never takes the keyboard focus, and only the left button clicks it.
QToolButton* makeSpeedButton(QWidget* parent, const QString& name);
