#include "main/command_line.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <algorithm>

#include "platform/platform.h"

namespace {

// The exit status of a command line the program does not understand, as
// usual for command-line tools.
constexpr int kUsageError = 2;

// The options Qt's application object takes out of the arguments itself (the
// platform plugin, the style, the X display ...). They must pass here, since
// this check runs before the application object exists; whatever the
// platform in use does not take is ignored by Qt.
const char* const kQtOptionsWithValue[] = {
    "platform",
    "platformpluginpath",
    "platformtheme",
    "plugin",
    "qwindowgeometry",
    "qwindowtitle",
    "qwindowicon",
    "geometry",
    "title",
    "icon",
    "session",
    "style",
    "stylesheet",
    "display",
    "name",
    "visual",
    "qmljsdebugger",
};
const char* const kQtFlags[] = {
    "reverse", "testability", "widgetcount", "nograb", "dograb", "qdevel", "qdebug",
};

// Qt's own --help and --version options describe themselves in English;
// these are the program's, in the user's language.
struct ProgramOptions {
  QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")},
                          QStringLiteral("Показать эту справку и выйти")};
  QCommandLineOption version{{QStringLiteral("v"), QStringLiteral("version")},
                             QStringLiteral("Показать версию и выйти")};
};

QString OptionNames(const QCommandLineOption& option) {
  QStringList names;
  for (const QString& name : option.names()) {
    names << (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
  }
  return names.join(QStringLiteral(", "));
}

QString HelpText(const ProgramOptions& options) {
  const QList<const QCommandLineOption*> listed = {&options.help, &options.version};
  qsizetype width = 0;
  for (const QCommandLineOption* option : listed) {
    width = std::max(width, OptionNames(*option).size());
  }
  QString text = QStringLiteral(
      "Использование: zoo [параметры]\n"
      "База Зоопарк: реестр животных зоопарка. Окно показывает по одной записи;\n"
      "реестр сохраняется в файл dannie.txt в текущей папке.\n"
      "\n"
      "Параметры:\n");
  for (const QCommandLineOption* option : listed) {
    text += QStringLiteral("  %1  %2\n")
                .arg(OptionNames(*option), -static_cast<int>(width))
                .arg(option->description());
  }
  text += QStringLiteral(
      "\n"
      "Принимаются и стандартные параметры Qt, например -platform и -style.\n");
  return text;
}

// The argument as the user typed it that holds the unknown option `name`.
QString TypedOption(const QStringList& arguments, const QString& name) {
  for (const QString& argument : arguments.sliced(1)) {
    QString bare = argument;
    while (bare.startsWith(QLatin1Char('-'))) bare.remove(0, 1);
    if (argument.startsWith(QLatin1Char('-')) && bare.section(QLatin1Char('='), 0, 0) == name) {
      return argument;
    }
  }
  return name;
}

CommandLineAnswer Refuse(const QString& reason) {
  CommandLineAnswer answer;
  answer.run_program = false;
  answer.exit_code = kUsageError;
  answer.standard_error = QStringLiteral("zoo: %1\nСправка о параметрах: zoo --help\n").arg(reason);
  return answer;
}

CommandLineAnswer Print(const QString& text) {
  CommandLineAnswer answer;
  answer.run_program = false;
  answer.standard_output = text;
  return answer;
}

}  // namespace

CommandLineAnswer ReadCommandLine(const QStringList& given) {
  // argv may be empty; the parser and the messages expect the name first.
  const QStringList arguments = given.isEmpty() ? QStringList{QStringLiteral("zoo")} : given;
  const ProgramOptions options;
  QCommandLineParser parser;
  // Qt's options are single-dash words: -platform is one option, not -p -l -a ...
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  parser.addOption(options.help);
  parser.addOption(options.version);
  for (const char* name : kQtOptionsWithValue) {
    QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("value"));
    option.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(option);
  }
  for (const char* name : kQtFlags) {
    QCommandLineOption option(QString::fromLatin1(name));
    option.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(option);
  }

  const bool understood = parser.parse(arguments);
  if (!parser.unknownOptionNames().isEmpty()) {
    return Refuse(QStringLiteral("неизвестный параметр «%1»")
                      .arg(TypedOption(arguments, parser.unknownOptionNames().first())));
  }
  if (!understood) {
    // A value missing after an option that needs one, or given to one that
    // takes none.
    return Refuse(
        QStringLiteral("неверные параметры «%1»").arg(arguments.sliced(1).join(QLatin1Char(' '))));
  }
  if (!parser.positionalArguments().isEmpty()) {
    return Refuse(QStringLiteral("лишний аргумент «%1»").arg(parser.positionalArguments().first()));
  }
  if (parser.isSet(options.help)) return Print(HelpText(options));
  if (parser.isSet(options.version)) {
    return Print(
        QStringLiteral("%1 %2\n").arg(platform::ProgramTitle(), QStringLiteral(ZOO_VERSION)));
  }
  return {};
}
