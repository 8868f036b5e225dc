#pragma once

#include <QtCore/QObject>

// Application-wide event filter that configures the first Quick window when its native surface
// is created, then removes and deletes itself. Later windows are not configured.
class FirstWindowConfigurator : public QObject
{
    Q_OBJECT

public:
    explicit FirstWindowConfigurator(QObject *parent = nullptr);

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool _done = false;
};
