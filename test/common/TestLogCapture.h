#pragma once

// Collects the log messages written while an instance is alive, for tests that check what a
// class logs (or that something never reaches the log). Warnings and worse are still passed on
// to the handler that was installed before; debug and info lines are only collected.

#include <QtCore/QList>
#include <QtCore/QLoggingCategory>
#include <QtCore/QMutex>
#include <QtCore/QString>
#include <QtCore/QStringList>

class TestLogCapture
{
public:
    struct Message {
        QtMsgType type;
        QString category;
        QString text;
    };

    /// Switches the debug output of the given categories on ("Utilities.MOXStateMachine", ...).
    explicit TestLogCapture(const QStringList &debugCategories = {})
    {
        QString rules;
        for (const QString &category : debugCategories) {
            rules += category + QStringLiteral(".debug=true\n");
        }
        if (!rules.isEmpty()) {
            QLoggingCategory::setFilterRules(rules);
        }
        current() = this;
        _previous = qInstallMessageHandler(&TestLogCapture::_handler);
    }

    ~TestLogCapture()
    {
        qInstallMessageHandler(_previous);
        current() = nullptr;
        QLoggingCategory::setFilterRules(QString());
    }

    QList<Message> messages() const
    {
        QMutexLocker locker(&_mutex);
        return _messages;
    }

    void clear()
    {
        QMutexLocker locker(&_mutex);
        _messages.clear();
    }

    /// Number of messages whose text contains the fragment (of the given type, or any type when -1).
    int count(const QString &fragment, int type = -1) const
    {
        QMutexLocker locker(&_mutex);
        int n = 0;
        for (const Message &message : _messages) {
            if (((type < 0) || (message.type == type)) && message.text.contains(fragment)) {
                ++n;
            }
        }
        return n;
    }

    bool contains(const QString &fragment, int type = -1) const { return count(fragment, type) > 0; }

    QStringList texts() const
    {
        QMutexLocker locker(&_mutex);
        QStringList result;
        for (const Message &message : _messages) {
            result.append(message.text);
        }
        return result;
    }

private:
    static TestLogCapture *&current()
    {
        static TestLogCapture *instance = nullptr;
        return instance;
    }

    static void _handler(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        TestLogCapture *const capture = current();
        if (!capture) {
            return;
        }
        {
            QMutexLocker locker(&capture->_mutex);
            capture->_messages.append({type, QString::fromUtf8(context.category ? context.category : "default"), text});
        }
        const bool passOn = (type == QtWarningMsg) || (type == QtCriticalMsg) || (type == QtFatalMsg);
        if (passOn && capture->_previous) {
            capture->_previous(type, context, text);
        }
    }

    QtMessageHandler _previous = nullptr;
    mutable QMutex _mutex;
    QList<Message> _messages;
};
