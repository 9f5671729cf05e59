#include "app/endrequest.h"

#include "app/corvantismain.h"
#include "platform/endsignals.h"

#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>

namespace app {

EndOnRequest::EndOnRequest()
{
    // Until the program has ended: a box shown on the way out (an error of the end itself) is
    // closed as well.
    m_closer.setInterval(100);
    connect(&m_closer, &QTimer::timeout, this, &EndOnRequest::closeNext);
    const int descriptor = platform::endSignalDescriptor();
    if (descriptor < 0)
        return;
    m_notifier = new QSocketNotifier(descriptor, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        if (platform::takeEndSignals() == 0 || m_requested)
            return;
        m_requested = true;
        closeNext();
        m_closer.start();
    });
}

void EndOnRequest::closeNext()
{
    if (QWidget *popup = QApplication::activePopupWidget()) {
        popup->close();
    } else if (QWidget *modal = QApplication::activeModalWidget()) {
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
        else
            modal->close();
    } else if (CorvantisMain && CorvantisMain->isVisible()) {
        CorvantisMain->close();
    }
}

} // namespace app
