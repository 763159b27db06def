/*
 * Follows an embedded image from a file on disk to a Base64 data URI, then to an HTML block, and
 * back again by parsing that block. The first tests cover these functions on their own; the later
 * ones drive the insert, edit and manager dialogs and finally the token editor that opens them.
 * Test files are written to one temporary directory shared by all tests. Modal dialogs block their
 * caller, so a scoped answer object has to exist before the call that opens one, and it replies or
 * runs a callback on the dialog.
 */
#include "support/TestSettings.h"
#include "templates/BuiltinTemplates.h"
#include "ui/ModalAnswers.h"
#include "ui/campaigns/CollapsedImages.h"
#include "ui/campaigns/ImageEditDialog.h"
#include "ui/campaigns/ImageEmbedButton.h"
#include "ui/campaigns/ImageEmbedDialog.h"
#include "ui/campaigns/ImageEmbedding.h"
#include "ui/campaigns/ImageManageButton.h"
#include "ui/campaigns/ImageManagerDialog.h"
#include "ui/campaigns/ImageSettingsGroup.h"
#include "ui/campaigns/TokenEditorWidget.h"

#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

using namespace brevlon;
using namespace brevlon::image_embedding;

// Holds the temporary directory for the whole run, and the directory is removed with the object. A
// file written twice under the same name is simply overwritten.
class TestImageEmbedding : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

    // Writes a real PNG and returns its path. The format is passed explicitly, so the file name
    // does not decide it. A plain red image compresses to very little; random pixels hardly
    // compress at all, which is how the tests obtain a large file.
    QString png(const QString& name, int width = 4, int height = 3, bool noise = false) {
        QImage image(width, height, QImage::Format_ARGB32);
        image.fill(Qt::red);
        if (noise) {
            auto* random = QRandomGenerator::global();
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    image.setPixel(x, y, random->generate());
        }
        const QString path = dir_.filePath(name);
        if (!image.save(path, "PNG"))
            qFatal("could not write test image");
        return path;
    }

    // Writes arbitrary bytes under an arbitrary name, which lets a test pair an extension with
    // content that does not belong to it.
    QString file(const QString& name, const QByteArray& content) {
        const QString path = dir_.filePath(name);
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(content) != content.size())
            qFatal("could not write test file");
        return path;
    }

    // Produces one complete image block from a 40 by 30 picture with the alternative text Logo. A
    // width of 0 means no width is given, so the block has automatic size. Two calls with the same
    // width give identical text.
    QString block(int width = 0) {
        const DataUriResult image = image_to_base64_data_uri(png(QStringLiteral("block.png"), 40, 30));
        return generate_image_html(image.data_uri, QStringLiteral("Logo"),
                                   width ? std::optional<int>(width) : std::nullopt);
    }

  private slots:
    void initTestCase() {
        test::TestSettings::install();
        // If the directory could not be created, the failure here keeps the test functions from
        // running at all.
        QVERIFY(dir_.isValid());
    }
    void init() { test::TestSettings::clear(); }

    void data_uri_from_file() {
        // The extension is in capitals, so this also shows that its case does not matter.
        const QString path = png(QStringLiteral("Photo.PNG"));
        const DataUriResult result = image_to_base64_data_uri(path);
        QVERIFY2(result.ok(), qPrintable(result.error));
        QVERIFY(result.data_uri.startsWith(QStringLiteral("data:image/png;base64,iVBOR")));
        // The reported size is that of the file on disk, not of the Base64 text, which is about a
        // third longer.
        QCOMPARE(result.size_bytes, QFileInfo(path).size());
    }

    void refused_files_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        QTest::newRow("bitmap") << "picture.bmp" << QByteArray("BM....")
                                << "Unsupported image type: .bmp. Supported: "
                                   ".png, .jpg, .jpeg, .gif, .webp";
        // With no extension the message has nothing to put after the dot, so a lone dot appears
        // where the type would be.
        QTest::newRow("no extension") << "picture" << QByteArray("x")
                                      << "Unsupported image type: . Supported: "
                                         ".png, .jpg, .jpeg, .gif, .webp";
        // The extension is accepted, so this refusal comes from looking at the content.
        QTest::newRow("text named png") << "notes.png" << QByteArray("just some text, not a picture")
                                        << "The file notes.png is not a valid PNG image.";
        // The content begins like a PNG, but the type is taken from the extension, so the message
        // speaks of JPEG. The length of 12 is the 8 signature bytes plus 4 more.
        QTest::newRow("png named jpg") << "swap.jpg" << QByteArray("\x89PNG\r\n\x1a\n0000", 12)
                                       << "The file swap.jpg is not a valid JPEG image.";
        // The file is 6 bytes over the limit and begins with a proper GIF signature, so its size
        // is the sole reason to refuse it. Those 6 bytes vanish in the rounding, which is why both
        // figures in the message read 2,048 KB.
        QTest::newRow("too large") << "huge.gif" << QByteArray("GIF89a") + QByteArray(MAX_EMBED_SIZE_BYTES, 'x')
                                   << "Image is too large to embed (2,048 KB). The largest image that can be "
                                      "embedded is 2,048 KB.";
    }
    void refused_files() {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        const DataUriResult result = image_to_base64_data_uri(file(name, content));
        QVERIFY(!result.ok());
        QCOMPARE(result.error, message);
        // A refused file leaves the URI empty, so no partial result can be used by mistake.
        QVERIFY(result.data_uri.isEmpty());

        // A missing file is reported with its full path, while the content messages above name
        // just the file.
        const QString missing = dir_.filePath(QStringLiteral("missing.png"));
        QCOMPARE(image_to_base64_data_uri(missing).error, QStringLiteral("Image file not found: ") + missing);
    }

    // These files hold a signature and a few filler bytes, not complete pictures. They are
    // accepted, so the check reads the beginning of the file and does not decode the image.
    void accepted_signatures_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("mime");
        QTest::newRow("jpeg") << "a.JPEG" << QByteArray("\xff\xd8\xff\xe0rest", 8) << "image/jpeg";
        QTest::newRow("gif87") << "a.gif" << QByteArray("GIF87a....") << "image/gif";
        // The length is given because the text contains zero bytes, at which a plain C string
        // would end. The 16 bytes are 4 for RIFF, 4 for the length field and 8 for the rest.
        QTest::newRow("webp") << "a.webp" << QByteArray("RIFF\x10\0\0\0WEBPVP8 ", 16) << "image/webp";
    }
    void accepted_signatures() {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QString, mime);
        const DataUriResult result = image_to_base64_data_uri(file(name, content));
        QVERIFY2(result.ok(), qPrintable(result.error));
        QVERIFY(result.data_uri.startsWith(QStringLiteral("data:%1;base64,").arg(mime)));
    }

    // A width or height of 0 stands for a value that is not given. The style_end column is the
    // expected end of the image's style, where the explicit sizes are appended after the fixed
    // part.
    void block_layout_and_parsing_data() {
        QTest::addColumn<QString>("align");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<QString>("style_end");
        QTest::addColumn<QString>("parsed_align");
        QTest::newRow("width only") << "center" << 300 << 0 << "display: block; width: 300px"
                                    << "center";
        QTest::newRow("both") << "right" << 120 << 80 << "width: 120px; height: 80px"
                              << "right";
        // Without sizes nothing is appended, so the style ends with the fixed part itself.
        QTest::newRow("auto size") << "left" << 0 << 0 << "height: auto; display: block"
                                   << "left";
        // An alignment that is not known falls back to left, both in the generated block and when
        // it is parsed.
        QTest::newRow("unknown align") << "justify" << 0 << 40 << "display: block; height: 40px"
                                       << "left";
    }
    void block_layout_and_parsing() {
        QFETCH(QString, align);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QString, style_end);
        QFETCH(QString, parsed_align);
        const QString uri = QStringLiteral("data:image/png;base64,QUJD");
        // The alternative text contains quotes and angle brackets, which would break the attribute
        // if written as they are. Getting the same text back from the parser below shows that
        // escaping and unescaping match.
        const QString html = generate_image_html(uri, QStringLiteral("Say \"hi\" <now>"),
                                                 width ? std::optional<int>(width) : std::nullopt,
                                                 height ? std::optional<int>(height) : std::nullopt, align);
        QVERIFY(html.startsWith(
            QStringLiteral("<div style=\"text-align: %1; margin: 20px 0;\">\n    <img src=\"").arg(parsed_align)));
        QVERIFY(html.endsWith(QStringLiteral("\">\n</div>")));
        QVERIFY2(html.contains(QStringLiteral("style=\"max-width: 100%; height: auto; display: block")),
                 qPrintable(html));
        // Including the closing quote in the search text ties the expected sizes to the very end
        // of the style, so an extra or repeated size would be noticed.
        QVERIFY2(html.contains(style_end + QStringLiteral("\">")), qPrintable(html));

        // The text before the block is 13 characters long, so the block starts at 13 and not at 0,
        // and a wrong offset cannot pass unseen.
        const QString content = QStringLiteral("<p>before</p>") + html + QStringLiteral("<p>after</p>");
        const QList<EmbeddedImage> images = parse_embedded_images(content);
        QCOMPARE(images.size(), 1);
        const EmbeddedImage& image = images.first();
        QCOMPARE(image.data_uri, uri);
        QCOMPARE(image.alt_text, QStringLiteral("Say \"hi\" <now>"));
        // The fixed part contains max-width: 100% and height: auto. When no size was given,
        // neither of them may be taken for an explicit width or height.
        QCOMPARE(image.width, width ? std::optional<int>(width) : std::nullopt);
        QCOMPARE(image.height, height ? std::optional<int>(height) : std::nullopt);
        QCOMPARE(image.align, parsed_align);
        QCOMPARE(image.full_html, html);
        // The end position is one past the last character, so end minus start is the length of the
        // block.
        QCOMPARE(content.mid(image.start_pos, image.end_pos - image.start_pos), html);
        QCOMPARE(image.mime_type(), QStringLiteral("image/png"));
        // Four Base64 characters without padding stand for three bytes, so this is the size of the
        // image data and not of the text.
        QCOMPARE(image.size_bytes(), 3);
    }

    void parsing_tolerates_case_and_spacing() {
        // Mixes upper case, spaces around the equals sign, missing and doubled spaces, a tab, an
        // empty alternative text and a self-closing tag. Content edited by hand can look like this
        // and must still be recognised.
        const QString messy = QStringLiteral("<DIV style = \" Text-Align:right;margin:  20px   0 \" >\n\t"
                                             "<IMG SRC=\"data:image/gif;base64,R0lG\"  alt=\"\"  "
                                             "style=\"max-width: 100%;height:auto; width:64px\" />\n </div >");
        const QList<EmbeddedImage> images = parse_embedded_images(messy + messy);
        QCOMPARE(images.size(), 2);
        QCOMPARE(images[0].align, QStringLiteral("right"));
        QCOMPARE(images[0].width, std::optional<int>(64));
        QCOMPARE(images[0].height, std::nullopt);
        // The two blocks touch, so the second begins exactly where the first ends. This also shows
        // that the first match does not run on into the second.
        QCOMPARE(images[1].start_pos, messy.size());
        // An image without the surrounding div is not a block and is left out of the result.
        QVERIFY(parse_embedded_images(QStringLiteral("<img src=\"data:image/png;base64,AAAA\">")).isEmpty());

        EmbeddedImage broken;
        // Text that is not a data URI gives an unknown type and a null pixmap instead of a
        // failure.
        broken.data_uri = QStringLiteral("not a data uri");
        QCOMPARE(broken.mime_type(), QStringLiteral("image/unknown"));
        QVERIFY(broken.to_pixmap().isNull());
        const EmbeddedImage real = parse_embedded_images(block()).first();
        // The picture is 40 by 30, so scaling it to a width of 20 halves the height to 15 and
        // keeps the proportions.
        QCOMPARE(real.to_pixmap(20).size(), QSize(20, 15));
    }

    // Two equal blocks cannot be told apart by their text, so the stored position has to decide
    // which one is changed.
    void identical_blocks_are_changed_where_chosen() {
        const QString one = block();
        const QString content = one + QStringLiteral("<hr>") + one;
        const QList<EmbeddedImage> images = parse_embedded_images(content);
        QCOMPARE(images.size(), 2);
        // A plain search for the text would find the first block; the result shows that the second
        // one was replaced.
        const QString changed = replace_image_block(content, images[1], QStringLiteral("[second]"));
        QCOMPARE(changed, one + QStringLiteral("<hr>[second]"));
        // Content changed since the blocks were found: the first equal block is replaced.
        const QString shifted = QStringLiteral("<p>new</p>") + content;
        // The new paragraph moves everything by 10 characters, so the stored position no longer
        // fits. The replacement is then made by text, and an empty replacement removes the block.
        QCOMPARE(replace_image_block(shifted, images[1], QString()), QStringLiteral("<p>new</p><hr>") + one);
    }

    void collapsed_markers_data() {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("expected");
        const QString b3000(3000, QLatin1Char('A'));
        const QString b1000(1000, QLatin1Char('A'));
        // 3000 Base64 characters are 3000 * 3 / 4 = 2250 bytes, shown as about 2KB. In the next
        // row, 1000 characters are 750 bytes, which is below 1KB and so is shown in bytes.
        QTest::newRow("png 3000 chars") << "<img src=\"data:image/png;base64," + b3000 + "\">"
                                        << "<img src=\"[BASE64 PNG ~2KB]\">";
        QTest::newRow("jpeg 1000 chars, single quotes, upper case")
            << "<IMG SRC='DATA:IMAGE/jpeg;BASE64," + b1000 + "'>"
            << "<IMG SRC='[BASE64 JPEG ~750B]'>";
        // Data in a link and the ordinary address of an image both stay as they are; what gets
        // collapsed is data in the source of an image.
        QTest::newRow("links and other data untouched")
            << "<a href=\"data:image/png;base64,AAAA\">x</a><img src=\"https://example.org/a.png\">"
            << "<a href=\"data:image/png;base64,AAAA\">x</a><img src=\"https://example.org/a.png\">";
    }
    void collapsed_markers() {
        QFETCH(QString, html);
        QFETCH(QString, expected);
        QCOMPARE(collapse_embedded_images(html), expected);
    }

    void insert_dialog() {
        ImageEmbedDialog dialog;
        QCOMPARE(dialog.file_label()->text(), QStringLiteral("No file selected"));
        // The dialog cannot be confirmed before a valid file is loaded, and it yields no HTML
        // until then.
        QVERIFY(!dialog.ok_button()->isEnabled());
        QVERIFY(dialog.get_html().isEmpty());
        {
            ModalAnswers answers;
            // A refused file is reported in a message box, so the answer object must already exist
            // when load_file() runs. The dialog stays as it was, with its OK button disabled.
            QVERIFY(!dialog.load_file(file(QStringLiteral("x.bmp"), "BM")));
            QCOMPARE(answers.titles, QStringList{"Error"});
            QVERIFY(answers.texts.first().startsWith(QStringLiteral("Unsupported image type: .bmp.")));
        }
        QVERIFY(!dialog.ok_button()->isEnabled());

        QVERIFY(dialog.load_file(png(QStringLiteral("small.png"))));
        QVERIFY(dialog.ok_button()->isEnabled());
        QVERIFY(dialog.size_warning()->isHidden());
        dialog.settings()->width_box()->setValue(300);
        dialog.settings()->align_button(QStringLiteral("right"))->click();
        dialog.settings()->alt_edit()->setText(QStringLiteral("Our team"));
        const QString html = dialog.get_html();
        // The preview and the result must be the same text, so what the user sees is what will be
        // inserted.
        QCOMPARE(dialog.html_view()->toPlainText(), html);
        const EmbeddedImage image = parse_embedded_images(html).first();
        QCOMPARE(image.width, std::optional<int>(300));
        // The height was never touched. Its box displays Auto for that state, and the generated
        // HTML carries no explicit height.
        QCOMPARE(image.height, std::nullopt);
        QCOMPARE(image.align, QStringLiteral("right"));
        QCOMPARE(image.alt_text, QStringLiteral("Our team"));
        QCOMPARE(dialog.settings()->height_box()->text(), QStringLiteral("Auto"));

        // 400 by 400 pixels at 4 bytes each are 640,000 bytes, and the random content keeps the
        // PNG from shrinking much below that.
        const QString big = png(QStringLiteral("big.png"), 400, 400, true);
        const qint64 size = QFileInfo(big).size();
        // Makes sure the file lies between the two limits: large enough for the warning, small
        // enough to be embedded. Without this check, a change to either constant could make the
        // next lines fail for a confusing reason.
        QVERIFY(size > MAX_IMAGE_SIZE_BYTES && size < MAX_EMBED_SIZE_BYTES);
        // Loading a second file into the same dialog replaces the first, and the size warning
        // follows the new file.
        QVERIFY(dialog.load_file(big));
        QVERIFY(!dialog.size_warning()->isHidden());
        QCOMPARE(dialog.size_warning()->text(),
                 QStringLiteral("Warning: Image is %1 KB. Large images may slow email loading. Consider using a "
                                "smaller image.")
                     .arg(qRound(size / 1024.0)));
    }

    // Both blocks have the same text, so an edit or deletion that looked for the text would hit
    // the wrong one. The index passed to the manager has to lead to the right position.
    void manager_edits_and_deletes_the_chosen_block() {
        const QString one = block(200);
        const QString content = one + QStringLiteral("\n") + one;
        ImageManagerDialog manager(content);
        QCOMPARE(manager.count_label()->text(), QStringLiteral("2 image(s) found"));
        QCOMPARE(manager.image_frames().size(), 2);
        QSignalSpy updated(&manager, &ImageManagerDialog::content_updated);

        {
            // The callback runs while edit_image() is blocked in the dialog. It must end by
            // accepting or rejecting, or the call would not return.
            ModalAnswers answers({}, [](QDialog* dialog) {
                auto* edit = qobject_cast<ImageEditDialog*>(dialog);
                QVERIFY(edit);
                QCOMPARE(edit->settings()->width_box()->value(), 200);
                // The plain picture compresses to less than half a kilobyte, so the rounded size
                // is 0.
                QCOMPARE(edit->info_label()->text(), QStringLiteral("Type: image/png\nSize: ~0 KB"));
                // A width of 0 is the automatic setting, so the width disappears from the block
                // and the new height is the sole explicit size.
                edit->settings()->width_box()->setValue(0);
                edit->settings()->height_box()->setValue(50);
                edit->accept();
            });
            manager.edit_image(1);
            // The checks inside the callback count for nothing if no dialog was opened, so the
            // number of dialogs is checked as well.
            QCOMPARE(answers.dialogs_seen, 1);
        }
        QCOMPARE(updated.count(), 1);
        QList<EmbeddedImage> images = parse_embedded_images(manager.get_content());
        // The first block is unchanged to the letter, although it was equal to the one that was
        // edited.
        QCOMPARE(images[0].full_html, one);
        QCOMPARE(images[1].height, std::optional<int>(50));
        QCOMPARE(images[1].width, std::nullopt);

        {
            ModalAnswers answers({QMessageBox::No});
            manager.delete_image(0);
            QCOMPARE(answers.titles, QStringList{"Delete Image"});
            QCOMPARE(answers.texts, QStringList{"Are you sure you want to delete this image?"});
        }
        // A refused deletion changes nothing, and so it sends no update either.
        QCOMPARE(updated.count(), 1);
        {
            ModalAnswers answers({QMessageBox::Yes});
            manager.delete_image(0);
        }
        // One update came from the edit and one from the confirmed deletion. The signal carries
        // the complete new content, not just the part that changed.
        QCOMPARE(updated.count(), 2);
        QCOMPARE(updated.last().first().toString(), manager.get_content());
        images = parse_embedded_images(manager.get_content());
        QCOMPARE(images.size(), 1);
        // The height of 50 identifies the remaining block as the edited one, so the first was
        // deleted.
        QCOMPARE(images[0].height, std::optional<int>(50));
        QCOMPARE(manager.count_label()->text(), QStringLiteral("1 image(s) found"));
    }

    void edit_dialog_replaces_the_image() {
        const EmbeddedImage image = parse_embedded_images(block()).first();
        ImageEditDialog dialog(image);
        QCOMPARE(dialog.get_original_html(), image.full_html);
        {
            ModalAnswers answers;
            // Three bytes are too short for a GIF signature, so the file is refused even though
            // its extension is supported.
            QVERIFY(!dialog.replace_image(file(QStringLiteral("fake.gif"), "GIF")));
            QCOMPARE(answers.titles, QStringList{"Error"});
        }
        // After a failed replacement the dialog still yields the original image.
        QCOMPARE(parse_embedded_images(dialog.get_updated_html()).first().data_uri, image.data_uri);
        const QString big = png(QStringLiteral("replacement.png"), 400, 400, true);
        {
            ModalAnswers answers;
            // A large but permitted image brings up a notice and is still accepted, so the call
            // returns true.
            QVERIFY(dialog.replace_image(big));
            QCOMPARE(answers.titles, QStringList{"Large Image"});
        }
        QVERIFY(dialog.info_label()->text().startsWith(QStringLiteral("NEW: replacement.png\nSize: ~")));
        const EmbeddedImage updated = parse_embedded_images(dialog.get_updated_html()).first();
        QCOMPARE(updated.data_uri, image_to_base64_data_uri(big).data_uri);
        // Replacing the picture changes the data alone; the alternative text entered earlier is
        // kept.
        QCOMPARE(updated.alt_text, QStringLiteral("Logo"));
    }

    void buttons_explain_when_there_is_nothing_to_manage() {
        // A button that has not been given a content getter cannot know what to search and says
        // so. With a getter, content without images leads to a different message, so the user can
        // tell the two situations apart.
        ImageManageButton button;
        {
            ModalAnswers answers;
            button.click();
            QCOMPARE(answers.titles, QStringList{"Error"});
            QCOMPARE(answers.texts, QStringList{"No content available to manage."});
        }
        button.set_content_getter([] { return QStringLiteral("<p>no pictures</p>"); });
        {
            ModalAnswers answers;
            button.click();
            QCOMPARE(answers.titles, QStringList{"No Images"});
            QCOMPARE(answers.texts, QStringList{"No embedded images found in the content."});
        }
    }

    void token_editor_inserts_and_manages_images() {
        TokenEditorWidget editor;
        editor.set_template(get_template_by_name(QStringLiteral("Newsletter - Classic")));
        auto* field = qobject_cast<QPlainTextEdit*>(editor.field(QStringLiteral("featured_content")));
        field->setPlainText(QStringLiteral("<p>A</p><p>B</p>"));
        QTextCursor cursor = field->textCursor();
        // The first paragraph is 8 characters long, so position 8 lies exactly between the two
        // paragraphs.
        cursor.setPosition(8);
        // textCursor() returns a copy, so the move has no effect on the field until the cursor is
        // set back.
        field->setTextCursor(cursor);
        QSignalSpy changed(&editor, &TokenEditorWidget::values_changed);
        const QString path = png(QStringLiteral("inline.png"));
        {
            ModalAnswers answers({}, [path](QDialog* dialog) {
                auto* insert = qobject_cast<ImageEmbedDialog*>(dialog);
                QVERIFY(insert);
                QVERIFY(insert->load_file(path));
                insert->accept();
            });
            // The click does not return until the dialog has been closed, which the callback above
            // does by accepting it. The button acts on the field without being told which one.
            editor.findChild<ImageEmbedButton*>()->click();
        }
        // At least one signal is required, not an exact number, since a single insertion may reach
        // the field in more than one step.
        QVERIFY(changed.count() >= 1);
        const QString text = editor.field_text(QStringLiteral("featured_content"));
        // Together with the next line this pins the insertion to the cursor position, between the
        // paragraphs and not at either end.
        QVERIFY(text.startsWith(QStringLiteral("<p>A</p><div style=")));
        QVERIFY(text.endsWith(QStringLiteral("</div><p>B</p>")));
        QCOMPARE(parse_embedded_images(text).size(), 1);

        {
            // Two modal dialogs are involved here: the callback drives the manager, and the
            // prepared Yes answers the question that the deletion asks.
            ModalAnswers answers({QMessageBox::Yes}, [](QDialog* dialog) {
                auto* manager = qobject_cast<ImageManagerDialog*>(dialog);
                QVERIFY(manager);
                manager->delete_image(0);
                // The manager is closed by rejecting it, and the deletion must survive that,
                // because changes take effect when they are made and do not wait for a final
                // confirmation.
                manager->reject();
            });
            editor.findChild<ImageManageButton*>()->click();
        }
        // The field is back to its text from before the insertion, with no blank line or leftover
        // markup where the block was.
        QCOMPARE(editor.field_text(QStringLiteral("featured_content")), QStringLiteral("<p>A</p><p>B</p>"));
    }
};

// Provides main() with the QApplication that the dialogs and pixmaps need. As the Q_OBJECT class
// is defined in this source file, its meta-object code is included right after.
QTEST_MAIN(TestImageEmbedding)
#include "test_image_embedding.moc"
