#pragma once

#include <QtCore/QElapsedTimer>
#include <QtCore/QObject>
#include <QtCore/QTimer>
#include <QtQml/qqmlregistration.h>

// Lets 3D nodes that matter less (other vehicles' darts) take their changes in with the frames
// that a leading node (the active vehicle's dart) has drawn anyway: every change of a 3D node has
// the whole scene drawn again. A follower that has a change asks hold(); it applies the change
// on released(), which comes with the leader's next tick() or, when the leader keeps still, with
// the first hold() asked fallbackInterval or more after the first change held (that follower's
// update draws a frame anyway, and its change goes in with the others), or when none is asked,
// after twice fallbackInterval. Without a leader nothing is held.
class GeoMapNodePacer : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    /// A leading node is shown and ticks the pacer when it moves.
    Q_PROPERTY(bool leading READ leading WRITE setLeading NOTIFY leadingChanged)
    /// Milliseconds after which a change held while the leader keeps still goes in with the next
    /// one asked for (and at twice this with none).
    Q_PROPERTY(int fallbackInterval READ fallbackInterval WRITE setFallbackInterval NOTIFY fallbackIntervalChanged)
    /// Some follower holds a change.
    Q_PROPERTY(bool holding READ holding NOTIFY holdingChanged)

public:
    static constexpr int kDefaultFallbackInterval = 500;

    explicit GeoMapNodePacer(QObject *parent = nullptr);

    bool leading() const { return _leading; }
    void setLeading(bool leading);
    int fallbackInterval() const { return _fallbackInterval; }
    void setFallbackInterval(int interval);
    bool holding() const { return _holding; }

    /// True when the caller is to hold its change until released(); false when it is to apply
    /// it now (there is no leader, or what was held goes in now).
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
    QElapsedTimer _heldSince;
    int _fallbackInterval = kDefaultFallbackInterval;
    bool _leading = false;
    bool _holding = false;
};
