#pragma once

#include <QMimeData>
#include <QStringList>
#include <QVariant>

// A text/uri-list handed over exactly as built, as a drop from another
// program hands it over. QMimeData::setData would keep the list as QUrls
// and give back their re-encoding, which mends what QUrl cannot read.
// urls() still reads the bytes as a list.
class TRawUriList : public QMimeData {
public:
    explicit TRawUriList(const QByteArray& List) : UriList(List) {}

    QStringList formats() const override { return {QStringLiteral("text/uri-list")}; }

protected:
    QVariant retrieveData(const QString& MimeType, QMetaType) const override {
        return MimeType == QLatin1String("text/uri-list") ? QVariant(UriList) : QVariant();
    }

private:
    QByteArray UriList;
};
