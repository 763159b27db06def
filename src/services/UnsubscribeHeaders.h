#pragma once

#include <QMap>
#include <QString>

namespace brevlon {

// The List-Unsubscribe and one-click List-Unsubscribe-Post header values.
struct UnsubscribeHeaders {
    QString list_unsubscribe;
    QString list_unsubscribe_post;

    // Ready to merge into a message's headers.
    QMap<QString, QString> to_dict() const {
        return {{QStringLiteral("List-Unsubscribe"), list_unsubscribe},
                {QStringLiteral("List-Unsubscribe-Post"), list_unsubscribe_post}};
    }
};

} // namespace brevlon
