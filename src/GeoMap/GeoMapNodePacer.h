#pragma once

#include <QtCore/QObject>
#include <QtCore/QTimer>
#include <QtQml/qqmlregistration.h>

// Lets 3D nodes that matter less (other vehicles' darts) take their changes in with the frames
// that a leading node (the active vehicle's dart) has drawn anyway: every change of a 3D node has
// the whole scene drawn again. A follower that has a change asks hold(); it applies the change
// on released(), which comes with the leader's next tick() or, when the leader keeps still,
// after fallbackInterval. Without a leader nothing is held.
class GeoMapNodePacer : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    /// A leading node is shown and ticks the pacer when it moves.
    Q_PROPERTY(bool leading READ leading WRITE setLeading NOTIFY leadingChanged)
    /// Milliseconds a change is held at most while the leader keeps still.
    Q_PROPERTY(int fallbackInterval READ fallbackInterval WRITE setFallbackInterval NOTIFY fallbackIntervalChanged)
    /// Some follower holds a change.
    Q_PROPERTY(bool holding READ holding NOTIFY holdingChanged)

public:
    static constexpr int kDefaultFallbackInterval = 500;

    explicit GeoMapNodePacer(QObject *parent = nullptr);

    bool leading() const { return _leading; }
    void setLeading(bool leading);
    int fallbackInterval() const { return _fallback.interval(); }
    void setFallbackInterval(int interval);
    bool holding() const { return _holding; }

    /// True when the caller is to hold its change until released(); false when it is to apply
    /// it now (there is no leader).
    Q_INVOKABLE bool hold();
    /// The leader has moved: what is held goes in with it.
    Q_INVOKABLE void tick();

signals:
    void leadingChanged();
    void fallbackIntervalChanged();
    void holdingChanged();
    void released();

private:
    void _release();

    QTimer _fallback;
    bool _leading = false;
    bool _holding = false;
};
