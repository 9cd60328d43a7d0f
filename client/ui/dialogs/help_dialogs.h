#pragma once
// The read-only explanations of the program: the usage guide and the about box.
#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

namespace kovela {

struct HelpSection {
    QString title;
    QStringList lines;
};

// The usage guide's sections, in order.
const QList<HelpSection>& usageGuideSections();

// "使用说明": the sections in a scrolling column, closed with "知道了".
QDialog* buildUsageGuide(QWidget* parent = nullptr);
// A short notice with one filled "知道了" button.
QDialog* buildNoticeDialog(const QString& title, const QString& text, QWidget* parent = nullptr);
// "关于": name and version, what the program does, the web address; closed with "关 闭".
QDialog* buildAboutBox(QWidget* parent = nullptr);

}  // namespace kovela
