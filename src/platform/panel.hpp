#pragma once
// A raised panel with its caption in the middle, covering what lies beneath.
#include <QFrame>
#include <QLabel>
#include <QString>

namespace arbolab {

class Panel : public QFrame {
public:
    Panel(const QString& caption, QWidget* parent) : QFrame(parent), caption_(caption, this) {
        setFrameStyle(QFrame::Panel | QFrame::Raised);
        setAutoFillBackground(true);
        caption_.setAlignment(Qt::AlignCenter);
    }

protected:
    void resizeEvent(QResizeEvent*) override { caption_.setGeometry(rect()); }

private:
    QLabel caption_;
};

}  // namespace arbolab
