// The keeper's unsaved work: the recovery copy that follows every change of
// the register, the question that brings a copy back, and undo and redo of
// the commands that change the register. Each test has a home folder and a
// working folder of its own, so the copies it sees are its own.
#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <deque>
#include <memory>
#include <optional>

#ifndef Q_OS_WIN
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#endif

#include "card_driver.h"
#include "datafile/datafile.h"
#include "main/main.h"
#include "platform/platform.h"
#include "recovery/recovery_copy.h"
#include "recovery/recovery_question.h"
#include "register/register_history.h"
#include "typing.h"

namespace {

const QString kViewing = QStringLiteral("Просмотр записей");

// Every field of the records in use, weights to their last bit: two
// registers that print alike are the same register.
QString Describe(const ZooTable& table) {
  QString text = QStringLiteral("Count %1\n").arg(table.Count);
  for (int i = 0; i < table.Count; ++i) {
    const ZooRecord& r = table.Slots[i];
    text += QStringLiteral("%1|%2|%3|%4|%5\n")
                .arg(r.Number)
                .arg(platform::FromCp1251(r.Species), platform::FromCp1251(r.Nickname))
                .arg(r.Age)
                .arg(r.Weight, 0, 'g', 17);
  }
  return text;
}

ZooTable Samples() {
  ZooTable table;
  table.LoadInitialRecords();
  return table;
}

// A register of `count` animals unlike the built-in ones.
ZooTable Animals(int count, const char* species) {
  ZooTable table;
  for (int i = 0; i < count; ++i) {
    const std::string nickname = "Nick" + std::to_string(i + 1);
    table.CommitEntry(i + 1, species, nickname.c_str(), i + 2, 10.5 * (i + 1));
  }
  table.Current = 0;
  return table;
}

// A copy left by a program that ended without saving: written while the
// program runs, let go when it ends.
void LeaveCopy(const ZooTable& table) {
  recovery::RecoveryCopies other;
  QString reason;
  if (!other.Keep(table, recovery::WorkingFolder(), &reason))
    qFatal("cannot leave a copy: %s", qPrintable(reason));
}

#ifndef Q_OS_WIN
// A disk with only `room` bytes left for any one file, while this lives: the
// system's limit on the size of the files this process writes. A write past
// it fails with part of its bytes written, as a write to a filling disk does,
// and needs no disk of a test's own.
class DiskAlmostFull {
 public:
  explicit DiskAlmostFull(rlim_t room) {
    getrlimit(RLIMIT_FSIZE, &before_);
    rlimit limit = before_;
    limit.rlim_cur = room;
    setrlimit(RLIMIT_FSIZE, &limit);
    // The signal would end the process: the write's error is what counts.
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
  }
  ~DiskAlmostFull() {
    setrlimit(RLIMIT_FSIZE, &before_);
    std::signal(SIGXFSZ, old_handler_);
  }
  DiskAlmostFull(const DiskAlmostFull&) = delete;
  DiskAlmostFull& operator=(const DiskAlmostFull&) = delete;

 private:
  rlimit before_{};
  void (*old_handler_)(int) = nullptr;
};
#endif

}  // namespace

class RecoveryTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<QTemporaryDir> home_;
  std::unique_ptr<QTemporaryDir> work_;
  QString old_directory_;
  // The card window, and the texts of the message boxes it answered; any
  // other message box fails the test at once.
  CardDriver driver_;
  QStringList& dialog_texts_ = driver_.Questions();

  static void Undo() { Keys(QStringLiteral("Ctrl+Z")); }
  static void Redo() { Keys(QStringLiteral("Ctrl+Y")); }

  // Answers the next message box (see CardDriver::Answer).
  void Answer(const QString& answer, std::function<void(QMessageBox*)> while_open = {}) {
    driver_.Answer(answer, std::move(while_open));
  }

  // Opens and closes the "Файл" menu, as the keeper does before choosing.
  static void OpenFileMenu() {
    auto* menu = Control<QMenu>("N11");
    menu->popup(Form1->mapToGlobal(QPoint(0, 0)));
    QTRY_VERIFY(menu->isVisible());
    menu->close();
  }

  static QString Store() { return recovery::DefaultStoreFolder(); }

  // The registers kept aside, by file name.
  static QStringList CopyFiles() {
    return QDir(Store()).entryList({QStringLiteral("*.txt")}, QDir::Files);
  }
  static QByteArray OnlyCopy() {
    const QStringList files = CopyFiles();
    if (files.size() != 1) return "copies: " + files.join(QLatin1Char(' ')).toUtf8();
    QFile file(QDir(Store()).filePath(files[0]));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("unreadable");
  }
  // Puts a file where the folder of the copies belongs, so that no copy
  // can be written. Returns its path; empty when it cannot be made.
  static QString BlockStore() {
    const QString parent = QFileInfo(Store()).path();
    QDir().mkpath(QFileInfo(parent).path());
    QFile blocker(parent);
    return blocker.open(QIODevice::WriteOnly) ? parent : QString();
  }
  static QByteArray Register() { return QByteArray::fromStdString(FormatDataFile(Form1->Table)); }

  void StartCard() { QVERIFY(driver_.Start()); }

 private slots:
  void initTestCase() {
    // Never the real user's data folder, on either system.
    QStandardPaths::setTestModeEnabled(true);
  }

  void init() {
    home_ = std::make_unique<QTemporaryDir>();
    work_ = std::make_unique<QTemporaryDir>();
    qputenv("HOME", home_->path().toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home_->path() + QStringLiteral("/share")).toLocal8Bit());
    // The whole folder of the program's data: on Windows it is the same
    // for every test, and a test may have left a file where it belongs.
    QDir(QFileInfo(Store()).path()).removeRecursively();
    old_directory_ = QDir::currentPath();
    QDir::setCurrent(work_->path());
    QLocale::setDefault(QLocale::c());
    StartCard();
  }

  void cleanup() {
    driver_.Stop();
    QDir::setCurrent(old_directory_);
    work_.reset();
    home_.reset();
  }

  // ---- The copy ----

  // The copy holds the register whenever it differs from the file, and
  // goes when it no longer does; a start touches nothing.
  void copyFollowsTheRegister() {
    QVERIFY(!QFileInfo::exists(Store()));
    QSignalSpy changed(Form1, &TForm1::RegisterChanged);

    Press(Qt::Key_F8);
    QCOMPARE(OnlyCopy(), Register());
    Press(Qt::Key_F3);
    Answer(QStringLiteral("OK"));
    Press(Qt::Key_F6);
    QCOMPARE(Form1->Table.Count, 7);
    QCOMPARE(OnlyCopy(), Register());
    QCOMPARE(changed.count(), 2);
#ifndef Q_OS_WIN
    QCOMPARE(QFile::permissions(Store()) & 0x0777, QFileDevice::Permissions(0x0700));
    QCOMPARE(QFile::permissions(QDir(Store()).filePath(CopyFiles()[0])) & 0x0777,
             QFileDevice::Permissions(0x0600));
#endif

    // Back to the built-in animals: nothing unsaved, no copy.
    Undo();
    Undo();
    QCOMPARE(Describe(Form1->Table), Describe(Samples()));
    QCOMPARE(CopyFiles(), QStringList());
    Redo();
    QCOMPARE(OnlyCopy(), Register());

    // A save removes it and says nothing; so does a load.
    Item("N13")->trigger();
    QCOMPARE(CopyFiles(), QStringList());
    QVERIFY(QFileInfo::exists(QStringLiteral("dannie.txt")));
    Press(Qt::Key_F8);
    QCOMPARE(OnlyCopy(), Register());
    Item("N12")->trigger();
    QCOMPARE(CopyFiles(), QStringList());
    QCOMPARE(dialog_texts_.size(), 1);  // the delete's question alone

    // Unsaved work outlives the program; nothing else does.
    Press(Qt::Key_F8);
    const QByteArray unsaved = Register();
    driver_.Stop();
    QCOMPARE(OnlyCopy(), unsaved);
    QCOMPARE(QDir(Store()).entryList({QStringLiteral("*.lock")}, QDir::Files), QStringList());
  }

  // A copy that cannot be written does not stop the command; the keeper
  // is told once a run, with the reason.
  void unwritableCopyIsToldOnce() {
    const QString parent = BlockStore();
    QVERIFY(!parent.isEmpty());

    Answer(QStringLiteral("OK"));
    Press(Qt::Key_F8);
    QCOMPARE(dialog_texts_.size(), 1);
    QVERIFY2(dialog_texts_[0].contains(QStringLiteral("на месте папки копий стоит файл")),
             qPrintable(dialog_texts_[0]));
    QCOMPARE(Form1->Table.Count, 8);
    QCOMPARE(Form1->StatusText(), kViewing);

    Press(Qt::Key_F8);  // an unexpected box would fail the test
    QCOMPARE(Form1->Table.Count, 9);

    QVERIFY(QFile::remove(parent));
    Press(Qt::Key_F8);
    QCOMPARE(OnlyCopy(), Register());
    QCOMPARE(dialog_texts_.size(), 1);
  }

  // A load leaves nothing unsaved, whatever the card held before, so it
  // writes no copy: a run killed just after it would leave one, and the
  // next run would offer records the file already holds. A copy that
  // cannot be written shows whether one was tried.
  void loadWritesNoCopy() {
    {
      QFile file(QStringLiteral("dannie.txt"));
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write(FormatDataFile(Animals(4, "Loaded")).c_str());
    }
    const QString parent = BlockStore();
    QVERIFY(!parent.isEmpty());
    Item("N12")->trigger();  // an unexpected box would fail the test
    QCOMPARE(Describe(Form1->Table), Describe(Animals(4, "Loaded")));
    QCOMPARE(dialog_texts_, QStringList());

    // The first change is unsaved work, and is told.
    Answer(QStringLiteral("OK"));
    Press(Qt::Key_F8);
    QCOMPARE(dialog_texts_.size(), 1);
    QVERIFY(QFile::remove(parent));
  }

  // A disk that fills up while the copy is written: the last whole copy
  // stays as it was, never a cut one, and the keeper is told once.
  void fullDiskKeepsTheLastWholeCopy() {
#ifdef Q_OS_WIN
    QSKIP("The size limit of a process's files stands in for a full disk on Linux only");
#else
    Press(Qt::Key_F8);
    const QByteArray whole = OnlyCopy();
    QCOMPARE(whole, Register());
    {
      const DiskAlmostFull full(static_cast<rlim_t>(whole.size() / 2));
      Answer(QStringLiteral("OK"));
      Press(Qt::Key_F8);
      QCOMPARE(dialog_texts_.size(), 1);
      QVERIFY2(dialog_texts_[0].startsWith(
                   QStringLiteral("Не удаётся отложить копию несохранённых записей")),
               qPrintable(dialog_texts_[0]));
      QCOMPARE(OnlyCopy(), whole);
      Press(Qt::Key_F8);  // an unexpected box would fail the test
      QCOMPARE(OnlyCopy(), whole);
      QCOMPARE(Form1->Table.Count, 10);
    }
    Press(Qt::Key_F8);
    QCOMPARE(OnlyCopy(), Register());
    QCOMPARE(dialog_texts_.size(), 1);
#endif
  }

  // The working folder goes while the program runs (a stick pulled out, a
  // sync tool) and comes back: the copy still names it, and is offered
  // there.
  void copyOutlivesItsFolder() {
#ifdef Q_OS_WIN
    QSKIP("Windows removes no folder that a program works in");
#else
    const QString folder = recovery::WorkingFolder();
    Press(Qt::Key_F8);
    QVERIFY(QDir(folder).removeRecursively());
    Press(Qt::Key_F8);
    const QByteArray unsaved = Register();
    QCOMPARE(OnlyCopy(), unsaved);
    driver_.Stop();

    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QDir::setCurrent(folder));
    const std::optional<recovery::FoundCopy> copy =
        recovery::RecoveryCopies().Newest(recovery::WorkingFolder());
    QVERIFY(copy.has_value());
    QCOMPARE(QByteArray::fromStdString(FormatDataFile(copy->table)), unsaved);
#endif
  }

  void foreignFolderIsRefused_data() {
    QTest::addColumn<int>("mode");
    QTest::newRow("another user's, private") << 0700;
    QTest::newRow("another user's, open to all") << 01777;
  }

  // Where the data folder is shared and another user made the folder of
  // the copies first, the keeper's copies are neither written there nor
  // read from there: one warning says why.
  void foreignFolderIsRefused() {
#ifdef Q_OS_WIN
    QSKIP("Windows keeps a user's local application data private");
#else
    QFETCH(int, mode);
    if (geteuid() != 0) QSKIP("Only the superuser gives a folder to another user");
    LeaveCopy(Animals(2, "Planted"));
    const QStringList planted = QDir(Store()).entryList(QDir::Files | QDir::Hidden);
    const QByteArray store = QFile::encodeName(Store());
    QCOMPARE(chown(store.constData(), 65534, 65534), 0);
    QCOMPARE(chmod(store.constData(), static_cast<mode_t>(mode)), 0);

    OpenFileMenu();
    QVERIFY(!Item("NRecover")->isEnabled());
    Answer(QStringLiteral("OK"));
    Press(Qt::Key_F8);
    QCOMPARE(dialog_texts_.size(), 1);
    QVERIFY2(dialog_texts_[0].contains(QStringLiteral("принадлежит другому пользователю")),
             qPrintable(dialog_texts_[0]));
    Press(Qt::Key_F8);  // an unexpected box would fail the test
    QCOMPARE(QDir(Store()).entryList(QDir::Files | QDir::Hidden), planted);
#endif
  }

  // A relative XDG_DATA_HOME is ignored, as the XDG rules say: the copies
  // never go beside dannie.txt.
  void relativeDataHomeIsIgnored() {
#ifdef Q_OS_WIN
    QSKIP("XDG_DATA_HOME is Linux's");
#else
    QStandardPaths::setTestModeEnabled(false);
    qputenv("XDG_DATA_HOME", "share");
    const QString store = Store();
    QStandardPaths::setTestModeEnabled(true);
    QCOMPARE(store, home_->path() + QStringLiteral("/.local/share/zoo/recovery"));
#endif
  }

  // ---- Recovery ----

  // A copy that cannot be written while a copy is recovered: the copy
  // recovered from stays, for the work lives nowhere else on disk.
  void recoveredCopyStaysWhileTheNewOneCannotBeWritten() {
#ifdef Q_OS_WIN
    QSKIP("The size limit of a process's files stands in for a full disk on Linux only");
#else
    const ZooTable left = Animals(40, "Left");
    LeaveCopy(left);
    const QStringList before = CopyFiles();
    QCOMPARE(before.size(), 1);
    const QByteArray bytes = OnlyCopy();
    {
      // Room for the lock and the folder's name, none for the register.
      const DiskAlmostFull full(static_cast<rlim_t>(bytes.size() / 2));
      OpenFileMenu();
      Answer(QStringLiteral("Восстановить"),
             [this](QMessageBox*) { Answer(QStringLiteral("OK")); });
      Item("NRecover")->trigger();
    }
    QCOMPARE(dialog_texts_.size(), 2);
    QVERIFY2(dialog_texts_[1].startsWith(
                 QStringLiteral("Не удаётся отложить копию несохранённых записей")),
             qPrintable(dialog_texts_[1]));
    QCOMPARE(Describe(Form1->Table), Describe(left));
    QVERIFY(CopyFiles().contains(before[0]));
    QCOMPARE(OnlyCopy(), bytes);
#endif
  }

  // Only a copy of this folder whose program no longer runs is offered.
  void onlyAnUnheldCopyOfThisFolderIsOffered() {
    QAction* recover = Item("NRecover");
    OpenFileMenu();
    QVERIFY(!recover->isEnabled());

    QTemporaryDir elsewhere;
    {
      const QString here = QDir::currentPath();
      QDir::setCurrent(elsewhere.path());
      LeaveCopy(Animals(2, "Other"));
      QDir::setCurrent(here);
    }
    OpenFileMenu();
    QVERIFY(!recover->isEnabled());

    {
      recovery::RecoveryCopies running;
      QString reason;
      QVERIFY(running.Keep(Animals(3, "Held"), recovery::WorkingFolder(), &reason));
#ifndef Q_OS_WIN
      // However long ago its program took it, a lock of a program that
      // still runs holds. (Windows keeps a held lock file open to no one
      // else: its age cannot even be changed.)
      for (const QString& name :
           QDir(Store()).entryList({QStringLiteral("*.lock")}, QDir::Files | QDir::Hidden)) {
        QFile lock(QDir(Store()).filePath(name));
        QVERIFY(lock.open(QIODevice::ReadWrite));
        QVERIFY(lock.setFileTime(QDateTime::currentDateTime().addDays(-1),
                                 QFileDevice::FileModificationTime));
      }
#endif
      OpenFileMenu();
      QVERIFY(!recover->isEnabled());
      // Chosen anyway (by a script, say), it offers nothing and changes
      // nothing.
      recover->setEnabled(true);
      recover->trigger();
      QCOMPARE(Describe(Form1->Table), Describe(Samples()));
    }
    OpenFileMenu();
    QVERIFY(recover->isEnabled());
  }

  void lockNoProgramHoldsIsStale_data() {
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<bool>("readable");
    // A program killed between making its lock file and writing into it.
    QTest::newRow("empty") << QByteArray() << true;
    QTest::newRow("not a lock") << QByteArray("\x01\x02 not a lock\n") << true;
    QTest::newRow("of a program that is gone")
        << "2147483646\nzoo\n" + QSysInfo::machineHostName().toUtf8() + "\n"
        << true;
#ifndef Q_OS_WIN
    QTest::newRow("unreadable") << QByteArray() << false;
#endif
  }

  // A lock that no running program holds strands no copy: whatever the
  // file holds, it is stale, and the copy is offered and recovered.
  void lockNoProgramHoldsIsStale() {
    QFETCH(QByteArray, contents);
    QFETCH(bool, readable);
    const ZooTable stranded = Animals(2, "Stranded");
    LeaveCopy(stranded);
    const QStringList folders =
        QDir(Store()).entryList({QStringLiteral("*.folder")}, QDir::Files | QDir::Hidden);
    QCOMPARE(folders.size(), 1);
    const QString lock_path = QDir(Store()).filePath(folders[0].chopped(int(qstrlen(".folder"))) +
                                                     QStringLiteral(".lock"));
    {
      QFile lock(lock_path);
      QVERIFY(lock.open(QIODevice::WriteOnly));
      QCOMPARE(lock.write(contents), contents.size());
    }
    if (!readable) QVERIFY(QFile::setPermissions(lock_path, QFileDevice::Permissions()));

    OpenFileMenu();
    QVERIFY(Item("NRecover")->isEnabled());
    Answer(QStringLiteral("Восстановить"));
    Item("NRecover")->trigger();
    QCOMPARE(Describe(Form1->Table), Describe(stranded));
    QCOMPARE(OnlyCopy(), Register());
    // The stale lock went with its copy; this run's own lock is all there is.
    QCOMPARE(QDir(Store()).entryList({QStringLiteral("*.lock")}, QDir::Files | QDir::Hidden).size(),
             1);
    QVERIFY(!QFileInfo::exists(lock_path));
  }

  // A folder is found by its name exactly: one whose name ends in a space
  // is another folder than the one without it.
  void folderNameIsKeptExactly() {
#ifdef Q_OS_WIN
    QSKIP("Windows names no folder with a space at its end");
#else
    const ZooTable spaced = Animals(3, "Spaced");
    QVERIFY(QDir().mkdir(QStringLiteral("Zoo ")));
    QVERIFY(QDir().mkdir(QStringLiteral("Zoo")));
    const QString here = QDir::currentPath();
    QVERIFY(QDir::setCurrent(QStringLiteral("Zoo ")));
    LeaveCopy(spaced);
    QVERIFY(QDir::setCurrent(here + QStringLiteral("/Zoo")));
    OpenFileMenu();
    QVERIFY(!Item("NRecover")->isEnabled());
    QVERIFY(QDir::setCurrent(here + QStringLiteral("/Zoo ")));
    OpenFileMenu();
    QVERIFY(Item("NRecover")->isEnabled());
    Answer(QStringLiteral("Восстановить"));
    Item("NRecover")->trigger();
    QCOMPARE(Describe(Form1->Table), Describe(spaced));
    QVERIFY(QDir::setCurrent(here));
#endif
  }

  void questionNamesTheFirstNicknames_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("nicknames");
    QTest::newRow("one") << 1 << QStringLiteral("Клички: «Nick1».");
    QTest::newRow("three, all of them")
        << 3 << QStringLiteral("Клички: «Nick1», «Nick2», «Nick3».");
    QTest::newRow("four") << 4 << QStringLiteral("Клички: «Nick1», «Nick2», «Nick3» и другие.");
  }

  // The question names the first three nicknames, and says that there are
  // others only when there are.
  void questionNamesTheFirstNicknames() {
    QFETCH(int, count);
    QFETCH(QString, nicknames);
    const recovery::FoundCopy copy{QStringLiteral("run"), QDateTime::currentDateTime(),
                                   Animals(count, "Any"), QString()};
    const QString text = recovery::RecoveryQuestionText(copy);
    QVERIFY2(text.contains(QStringLiteral("Записей: %1.\n").arg(count) + nicknames + u'\n'),
             qPrintable(text));
  }

  void unreadableCopyHidesNoOlderOne_data() {
    QTest::addColumn<bool>("readable");
    QTest::addColumn<QString>("why");  // what the question says of the newer copy
    QTest::newRow("no register in it") << true << QStringLiteral("в файле нет данных реестра.");
    QTest::newRow("unreadable") << false << QStringLiteral("файл копии не читается.");
  }

  // A newer copy that holds no register hides no older copy that can be
  // recovered, and the question says why the newer work is not offered.
  void unreadableCopyHidesNoOlderOne() {
    QFETCH(bool, readable);
    QFETCH(QString, why);
#ifdef Q_OS_WIN
    if (!readable) QSKIP("The file that no one can read is Linux's own");
#endif
    const ZooTable older = Animals(2, "Older");
    LeaveCopy(older);
    const QStringList older_files = CopyFiles();
    QCOMPARE(older_files.size(), 1);
    {
      QFile copy(QDir(Store()).filePath(older_files[0]));
      QVERIFY(copy.open(QIODevice::ReadWrite));
      QVERIFY(copy.setFileTime(QDateTime::currentDateTime().addDays(-1),
                               QFileDevice::FileModificationTime));
    }
    LeaveCopy(Animals(4, "Newer"));
    for (const QString& name : CopyFiles()) {
      if (name == older_files[0]) continue;
      const QString path = QDir(Store()).filePath(name);
      QVERIFY(QFile::remove(path));
      if (readable) {
        QFile garbage(path);
        QVERIFY(garbage.open(QIODevice::WriteOnly));
        garbage.write("\x89PNG\r\n\x1a\n");
      } else {
        // A file whose every read fails, whoever reads it (even the
        // superuser, who reads a file without permissions): the memory of
        // the reading process, read from its start, which is never mapped.
        QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"), path));
      }
    }

    OpenFileMenu();
    QVERIFY(Item("NRecover")->isEnabled());
    Answer(QStringLiteral("Восстановить"));
    Item("NRecover")->trigger();
    QVERIFY2(dialog_texts_[0].contains(QStringLiteral("Записей: 2.")),
             qPrintable(dialog_texts_[0]));
    QVERIFY2(dialog_texts_[0].contains(QStringLiteral("Более новую копию, отложенную ")) &&
                 dialog_texts_[0].contains(QStringLiteral(", восстановить нельзя: ") + why),
             qPrintable(dialog_texts_[0]));
    QCOMPARE(Describe(Form1->Table), Describe(older));
  }

  void copyEqualToTheFileIsNotOffered_data() {
    QTest::addColumn<QByteArray>("species");
    QTest::addColumn<bool>("offered");
    QTest::newRow("what the file holds") << QByteArray("Saved") << false;
    QTest::newRow("another species") << QByteArray("Other") << true;
  }

  // A run killed right after its save leaves a copy of what the file holds
  // now: it holds nothing to recover, and is not offered.
  void copyEqualToTheFileIsNotOffered() {
    QFETCH(QByteArray, species);
    QFETCH(bool, offered);
    {
      QFile file(QStringLiteral("dannie.txt"));
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write(FormatDataFile(Animals(3, "Saved")).c_str());
    }
    LeaveCopy(Animals(3, species.constData()));
    OpenFileMenu();
    QCOMPARE(Item("NRecover")->isEnabled(), offered);
  }

  void copyOlderThanTheFileSaysSo_data() {
    QTest::addColumn<bool>("file_newer");
    QTest::newRow("the file saved after the copy") << true;
    QTest::newRow("the file saved before the copy") << false;
  }

  // A copy put aside before dannie.txt was last saved is offered with a
  // sentence that says so, and when: the file may hold work the copy lacks.
  void copyOlderThanTheFileSaysSo() {
    QFETCH(bool, file_newer);
    const QDateTime saved = QDateTime::currentDateTime().addSecs(file_newer ? 120 : -120);
    {
      QFile file(QStringLiteral("dannie.txt"));
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write(FormatDataFile(Animals(3, "Saved")).c_str());
      // Written out first: what a close still writes would set the time.
      QVERIFY(file.flush());
      QVERIFY(file.setFileTime(saved, QFileDevice::FileModificationTime));
    }
    LeaveCopy(Animals(2, "Left"));
    OpenFileMenu();
    Answer(QStringLiteral("Отмена"));
    Item("NRecover")->trigger();
    const QString sentence =
        QStringLiteral(
            "Файл «dannie.txt» записан уже после того, как эти записи были отложены: %1.")
            .arg(platform::MomentText(saved));
    QVERIFY2(dialog_texts_.value(0).contains(sentence) == file_newer,
             qPrintable(dialog_texts_.value(0)));
  }

  void leftoversGo_data() {
    QTest::addColumn<QString>("answer");
    QTest::newRow("Восстановить") << QStringLiteral("Восстановить");
    QTest::newRow("Отбросить") << QStringLiteral("Отбросить");
  }

  // What a killed run leaves beside its copy goes with the copy, and so do
  // the folder and lock files of runs that left no register: a temporary
  // holding the register (a kill between its link and its rename) must not
  // keep discarded work on disk.
  void leftoversGo() {
    QFETCH(QString, answer);
    LeaveCopy(Animals(2, "Left"));
    const QStringList copies = CopyFiles();
    QCOMPARE(copies.size(), 1);
    const QString run = copies[0].chopped(int(qstrlen(".txt")));
    const QDir store(Store());
    const auto leave = [&store](const QString& name, const QByteArray& bytes) {
      QFile file(store.filePath(name));
      return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };
    QVERIFY(leave(run + QStringLiteral(".txt.Ab12Cd"),
                  QByteArray::fromStdString(FormatDataFile(Animals(3, "Left")))));
    QVERIFY(leave(run + QStringLiteral(".folder.Xy34Zw"), recovery::WorkingFolder().toUtf8()));
    QVERIFY(leave(QStringLiteral("orphan-1.folder"), recovery::WorkingFolder().toUtf8() + '\n'));
    QVERIFY(leave(QStringLiteral("orphan-1.lock"), QByteArray()));
    QVERIFY(leave(QStringLiteral("orphan-2.lock"), QByteArray("not a lock")));

    OpenFileMenu();
    Answer(answer);
    Item("NRecover")->trigger();
    for (const QString& name : store.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
      QVERIFY2(!name.startsWith(run) && !name.startsWith(QStringLiteral("orphan")),
               qPrintable(name));
    }
  }

  void damagedCopyIsNamedAsALoadNamesIt_data() {
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray whole = QByteArray::fromStdString(FormatDataFile(Animals(5, "Cut")));
    QTest::newRow("cut inside a record") << whole.left(whole.size() - 12);
    QByteArray sixty = QByteArray::fromStdString(FormatDataFile(Animals(2, "Many")));
    sixty.replace(0, 1, "60");
    QTest::newRow("sixty records announced, two there") << sixty;
    QByteArray long_text = whole;
    long_text.replace("Nick2", QByteArray(300, 'x'));
    QTest::newRow("a text longer than its field") << long_text;
  }

  // A damaged copy is offered with the sentence that a load of the same
  // bytes gives, so that the keeper knows what is recovered.
  void damagedCopyIsNamedAsALoadNamesIt() {
    QFETCH(QByteArray, bytes);
    LeaveCopy(Animals(5, "Cut"));
    {
      QFile copy(QDir(Store()).filePath(CopyFiles().value(0)));
      QVERIFY(copy.open(QIODevice::WriteOnly | QIODevice::Truncate));
      QCOMPARE(copy.write(bytes), bytes.size());
    }
    ZooTable loaded;
    const std::string notice =
        LoadNotice(ParseDataFile(loaded, std::string_view(bytes.constData(), bytes.size())));
    QVERIFY(!notice.empty());

    OpenFileMenu();
    Answer(QStringLiteral("Восстановить"));
    Item("NRecover")->trigger();
    QVERIFY2(dialog_texts_[0].contains(QString::fromStdString(notice)),
             qPrintable(dialog_texts_[0]));
    QCOMPARE(Describe(Form1->Table), Describe(loaded));
  }

  void newestCopyIsOffered_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("recovered");
    QTest::addColumn<int>("copies_left");
    QTest::newRow("Восстановить") << QStringLiteral("Восстановить") << true << 2;
    QTest::newRow("Enter") << QStringLiteral("<Enter>") << true << 2;
    QTest::newRow("Отбросить") << QStringLiteral("Отбросить") << false << 1;
    QTest::newRow("Отмена") << QStringLiteral("Отмена") << false << 2;
    QTest::newRow("Esc") << QString() << false << 2;
  }

  // Two programs of this folder ended without saving (a power cut): the
  // newer copy is offered first, the answer touches that copy alone, and
  // the older copy is offered next.
  void newestCopyIsOffered() {
    QFETCH(QString, answer);
    QFETCH(bool, recovered);
    QFETCH(int, copies_left);
    const ZooTable older = Animals(2, "Older");
    const ZooTable newer = Animals(5, "\xCB\xE5\xE2");  // "Лев"
    LeaveCopy(older);
    // The copies' times tell which is newer: the older one is made a minute
    // older than it is, rather than waiting for the clock to move on.
    for (const QString& name : CopyFiles()) {
      QFile copy(QDir(Store()).filePath(name));
      const QDateTime earlier = QDateTime::currentDateTime().addSecs(-60);
      QVERIFY(copy.open(QIODevice::ReadWrite));
      QVERIFY(copy.setFileTime(earlier, QFileDevice::FileModificationTime));
    }
    LeaveCopy(newer);
    Press(Qt::Key_F3);

    OpenFileMenu();
    QVERIFY(Item("NRecover")->isEnabled());
    QString title;
    QString default_button;
    Answer(answer, [&](QMessageBox* box) {
      title = box->windowTitle();
      default_button = box->defaultButton()->text();
    });
    Item("NRecover")->trigger();
    QCOMPARE(title, QStringLiteral("Восстановление записей"));
    QCOMPARE(default_button, QStringLiteral("Восстановить"));
    QVERIFY2(dialog_texts_[0].contains(QStringLiteral("Записей: 5.")),
             qPrintable(dialog_texts_[0]));
    QVERIFY2(dialog_texts_[0].contains(QStringLiteral("«Nick1», «Nick2», «Nick3» и другие")),
             qPrintable(dialog_texts_[0]));

    QCOMPARE(Describe(Form1->Table), Describe(recovered ? newer : Samples()));
    QCOMPARE(CopyFiles().size(), copies_left);
    QVERIFY(!QFileInfo::exists(QStringLiteral("dannie.txt")));
    if (recovered) {
      // The first record is shown, and the work lives on in this run's copy.
      QCOMPARE(Form1->Table.Current, 0);
      QCOMPARE(Control<QLineEdit>("Edit3")->text(), QStringLiteral("Nick1"));
      QCOMPARE(Control<QLineEdit>("Edit4")->text(), QStringLiteral("5"));
      QStringList holding;  // the copies that hold the register now
      for (const QString& name : CopyFiles()) {
        QFile file(QDir(Store()).filePath(name));
        if (file.open(QIODevice::ReadOnly) && file.readAll() == Register()) holding << name;
      }
      QCOMPARE(holding.size(), 1);
      QVERIFY(Item("NUndo")->isEnabled());
    } else {
      QCOMPARE(Form1->Table.Current, 1);
    }
    // This run's own copy is never offered to itself; once the newer copy
    // is answered, the older one is offered next, and kept.
    const bool answered = recovered || answer == QStringLiteral("Отбросить");
    OpenFileMenu();
    QVERIFY(Item("NRecover")->isEnabled());
    Answer(QStringLiteral("Отмена"));
    Item("NRecover")->trigger();
    QCOMPARE(dialog_texts_.size(), 2);
    QVERIFY2(dialog_texts_[1].contains(
                 QStringLiteral("Записей: %1.").arg(answered ? older.Count : newer.Count)),
             qPrintable(dialog_texts_[1]));
    QCOMPARE(CopyFiles().size(), copies_left);
  }

  // ---- Undo and redo ----

  // Every step of a mixed run is taken back to the register before it, and
  // done again to the register after it, exactly.
  void undoAndRedoThroughAMixedRun() {
    struct Step {
      const char* what;  // for the failure message
      std::function<void()> run;
      QString undone;  // the words of the status line
      int touched;     // the slot shown after the undo / redo
    };
    {
      QFile file(QStringLiteral("dannie.txt"));
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write(FormatDataFile(Animals(4, "Loaded")).c_str());
    }
    const std::vector<Step> steps = {
        {"store appends", [] { Press(Qt::Key_F8); }, QStringLiteral("добавление записи"), 7},
        {"store changes",
         [] {
           Press(Qt::Key_F3);  // wraps to the first record
           Press(Qt::Key_F3);
           Press(Qt::Key_F7);
           auto* box = Control<QLineEdit>("Edit3");
           box->selectAll();
           Type(box, QStringLiteral("Мурка"));
           Press(Qt::Key_F8);
         },
         QStringLiteral("изменение записи"), 1},
        {"delete",
         [this] {
           Press(Qt::Key_F3);
           Press(Qt::Key_F3);
           Answer(QStringLiteral("OK"));
           Press(Qt::Key_F6);
         },
         QStringLiteral("удаление записи"), 3},
        {"load", [] { Item("N12")->trigger(); }, QStringLiteral("чтение из файла"), 0},
        {"recovery",
         [this] {
           LeaveCopy(Animals(3, "Recovered"));
           OpenFileMenu();
           Answer(QStringLiteral("Восстановить"));
           Item("NRecover")->trigger();
         },
         QStringLiteral("восстановление записей"), 0},
        {"delete the last",
         [this] {
           Press(Qt::Key_F4);
           Answer(QStringLiteral("OK"));
           Press(Qt::Key_F6);
         },
         QStringLiteral("удаление записи"), 2},
    };

    std::vector<ZooTable> registers = {Form1->Table};
    for (const Step& step : steps) {
      step.run();
      QVERIFY2(Form1->Table.Count != registers.back().Count ||
                   Describe(Form1->Table) != Describe(registers.back()),
               step.what);
      registers.push_back(Form1->Table);
    }
    QVERIFY(!Item("NRedo")->isEnabled());

    auto verify_shown = [this](const ZooTable& expected, int touched, const QString& status,
                               const char* what) {
      QVERIFY2(Describe(Form1->Table) == Describe(expected), what);
      const int shown = std::min(touched, expected.Count - 1);
      QVERIFY2(Form1->Table.Current == shown, what);
      QVERIFY2(Control<QLineEdit>("Edit1")->text() == QString::number(expected.Slots[shown].Number),
               what);
      QVERIFY2(Control<QLineEdit>("Edit3")->text() ==
                   platform::FromCp1251(expected.Slots[shown].Nickname),
               what);
      QVERIFY2(Control<QLineEdit>("Edit4")->text() == QString::number(expected.Count), what);
      QVERIFY2(Form1->StatusText() == status, qPrintable(Form1->StatusText()));
      QVERIFY2(OnlyCopy() == Register() || CopyFiles().isEmpty(), what);
    };
    for (std::size_t i = steps.size(); i-- > 0;) {
      QVERIFY(Item("NUndo")->isEnabled());
      Undo();
      verify_shown(registers[i], steps[i].touched, QStringLiteral("Отменено: ") + steps[i].undone,
                   steps[i].what);
    }
    QVERIFY(!Item("NUndo")->isEnabled());
    for (std::size_t i = 0; i < steps.size(); ++i) {
      QVERIFY(Item("NRedo")->isEnabled());
      i % 2 == 0 ? Redo() : Press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
      verify_shown(registers[i + 1], steps[i].touched,
                   QStringLiteral("Возвращено: ") + steps[i].undone, steps[i].what);
    }
    QVERIFY(!Item("NRedo")->isEnabled());

    // A new step after an undo: what was undone can no longer be redone.
    Undo();
    Undo();
    QVERIFY(Item("NRedo")->isEnabled());
    // (A store here would store the shown record as it is: no step.)
    Answer(QStringLiteral("OK"));
    Press(Qt::Key_F6);
    QVERIFY(!Item("NRedo")->isEnabled());
    Undo();
    QCOMPARE(Describe(Form1->Table), Describe(registers[steps.size() - 2]));
    Undo();
    QCOMPARE(Describe(Form1->Table), Describe(registers[steps.size() - 3]));
  }

  // A store that changes nothing is no step: the next Ctrl+Z takes back
  // the last change there was.
  void storeThatChangesNothingIsNoStep() {
    Press(Qt::Key_F8);
    const QString changed = Describe(Form1->Table);
    Press(Qt::Key_F7);
    Press(Qt::Key_F8);
    QCOMPARE(Describe(Form1->Table), changed);
    Undo();
    QCOMPARE(Describe(Form1->Table), Describe(Samples()));
    QVERIFY(!Item("NUndo")->isEnabled());
  }

  // The history keeps the last 500 steps, however many are done, and each
  // of them is taken back exactly.
  void historyKeepsTheLast500Steps() {
    RegisterHistory history;
    std::deque<ZooTable> registers = {Animals(1, "Step")};
    for (int i = 0; i < 10000; ++i) {
      ZooTable next = registers.back();
      next.Slots[0].Age = i + 100;
      history.Record(StepKind::kChange, registers.back(), next, 0);
      registers.push_back(next);
      if (registers.size() > 501) registers.pop_front();
    }
    for (std::size_t i = 500; i-- > 0;) {
      QVERIFY(history.CanUndo());
      QCOMPARE(Describe(history.Undo().before), Describe(registers[i]));
    }
    QVERIFY(!history.CanUndo());
    QVERIFY(history.CanRedo());
  }

  // While an entry is open, Ctrl+Z and Ctrl+Y are the edit box's own:
  // they change the typed text and never the register.
  void ctrlZInAnOpenEntryUndoesTypingOnly_data() {
    QTest::addColumn<int>("entry_key");
    QTest::newRow("add") << int(Qt::Key_F5);
    QTest::newRow("edit") << int(Qt::Key_F7);
  }

  void ctrlZInAnOpenEntryUndoesTypingOnly() {
    QFETCH(int, entry_key);
    Press(Qt::Key_F8);  // something the register could undo
    const QString before = Describe(Form1->Table);
    Press(entry_key);
    QVERIFY(!Item("NUndo")->isEnabled());
    QVERIFY(!Item("NRedo")->isEnabled());
    auto* box = Control<QLineEdit>("Edit2");
    const QString shown = box->text();
    box->setFocus();
    box->end(false);
    Type(box, QStringLiteral("Тигр"));
    Undo();
    QCOMPARE(box->text(), shown);
    Redo();
    QCOMPARE(box->text(), shown + QStringLiteral("Тигр"));
    QCOMPARE(Describe(Form1->Table), before);
    QVERIFY(box->isEnabled());

    // Out of the entry, the keys belong to the register again.
    Press(Qt::Key_F9);
    QVERIFY(Item("NUndo")->isEnabled());
    Undo();
    QCOMPARE(Describe(Form1->Table), Describe(Samples()));
  }
};

QTEST_MAIN(RecoveryTest)
#include "recovery_test.moc"
