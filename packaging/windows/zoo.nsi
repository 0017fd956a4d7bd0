; Installer of База Зоопарк for 64-bit Windows, built with NSIS 3:
;
;   makensis -DVERSION=X.Y.Z -DZOO_EXE=path/zoo.exe \
;            -DLICENSE_FILE=path/LICENSE.txt -DREADME_FILE=path/readme-ru.txt \
;            -DOUTFILE=path/zoo-register-X.Y.Z-setup-x64.exe zoo.nsi
;
; LICENSE_FILE and README_FILE are the Windows copies (CR LF, the read-me as
; UTF-8 with a byte order mark) that windows-package.cmake makes.
; ZOO_ICON may name another icon for the installer.
;
; It installs for the current user (no administrator rights needed) or for
; all users; the choice is a page, or /CurrentUser or /AllUsers on the command
; line. With /S and neither, it installs for the current user.
;
; The register the program saves (dannie.txt, dannie.txt.bak) belongs to the
; user: the uninstaller deletes only the files this installer put in place,
; each by name, and removes folders only when they are empty.
;
; This file is UTF-8 with a byte order mark, which is how makensis knows it.

Unicode true
Target amd64-unicode

!ifndef VERSION | ZOO_EXE | LICENSE_FILE | README_FILE
  !error "Give -DVERSION=, -DZOO_EXE=, -DLICENSE_FILE= and -DREADME_FILE= to makensis"
!endif
!define /ifndef OUTFILE "zoo-register-${VERSION}-setup-x64.exe"
!define /ifndef ZOO_ICON "${__FILEDIR__}/zoo.ico"

!define PRODUCT "База Зоопарк"
; The name as the installer's sentences use it: in quotes, and after a word
; such as "программа" so that it never has to be declined. A no-break space
; keeps the two words on one line where a text wraps.
!searchreplace QUOTED "«${PRODUCT}»" " " "${U+00A0}"
!define PUBLISHER "Разработчики «Базы Зоопарк»"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\zoo-register"
!define SHORTCUT "$SMPROGRAMS\${PRODUCT}.lnk"

; Anything that still names the program by $(^Name) shows it in quotes.
Name "${QUOTED}"
Caption "Установка программы «${PRODUCT}»"
UninstallCaption "Удаление программы «${PRODUCT}»"
OutFile "${OUTFILE}"
SetCompressor /SOLID lzma
ManifestDPIAware true
ShowInstDetails show
ShowUninstDetails show

; "Highest" asks an administrator to elevate, so that "for all users" can be
; offered, and lets anyone else install for themselves without a prompt.
!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_INSTALLMODE_DEFAULT_CURRENTUSER
!define MULTIUSER_INSTALLMODE_INSTDIR "zoo-register"
!define MULTIUSER_USE_PROGRAMFILES64
!include MultiUser.nsh
!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh

!define MUI_ICON "${ZOO_ICON}"
!define MUI_ABORTWARNING
!define MUI_ABORTWARNING_TEXT "Прервать установку программы ${QUOTED}?"

; Each page's texts are our own: the stock Russian ones name the program
; without quotes or in the wrong case, and some run longer than their label,
; which then cuts them off. Every text leaves room to spare, since Windows'
; fonts and Wine's do not measure alike.
!define MUI_WELCOMEPAGE_TITLE "Установка программы ${QUOTED}"
!define MUI_WELCOMEPAGE_TEXT \
  "Программа ${QUOTED} ведёт реестр животных зоопарка. Мастер установит её на этот компьютер и добавит ярлык в меню «Пуск».$\r$\n$\r$\nНажмите «Далее», чтобы продолжить."
!insertmacro MUI_PAGE_WELCOME

; The licence is in English; the page says in Russian what it allows.
!define MUI_PAGE_HEADER_TEXT "Лицензия"
!define MUI_PAGE_HEADER_SUBTEXT "Программа ${QUOTED} распространяется по лицензии MIT."
!define MUI_LICENSEPAGE_TEXT_TOP "Полный текст лицензии (на английском языке):"
!define MUI_LICENSEPAGE_TEXT_BOTTOM \
  "Лицензия MIT разрешает бесплатно использовать, копировать, изменять и распространять программу, если сохранено уведомление об авторских правах. Программа предоставляется «как есть», без каких-либо гарантий."
!insertmacro MUI_PAGE_LICENSE "${LICENSE_FILE}"

!define MULTIUSER_INSTALLMODEPAGE_TEXT_TOP \
  "Программу можно установить только для вас (права администратора не нужны) или для всех пользователей этого компьютера."
!define MULTIUSER_INSTALLMODEPAGE_TEXT_ALLUSERS "Для всех пользователей этого компьютера"
!define MULTIUSER_INSTALLMODEPAGE_TEXT_CURRENTUSER "Только для меня"
!insertmacro MULTIUSER_PAGE_INSTALLMODE

!define MUI_PAGE_HEADER_TEXT "Папка установки"
!define MUI_PAGE_HEADER_SUBTEXT "Выберите, куда установить программу ${QUOTED}."
!define MUI_DIRECTORYPAGE_TEXT_TOP \
  "Программа будет установлена в папку, указанную ниже. Чтобы выбрать другую, нажмите «Обзор». Чтобы начать установку, нажмите «Установить»."
!insertmacro MUI_PAGE_DIRECTORY

!define MUI_PAGE_HEADER_TEXT "Установка"
!define MUI_PAGE_HEADER_SUBTEXT "Подождите, идёт установка программы ${QUOTED}..."
!define MUI_INSTFILESPAGE_FINISHHEADER_TEXT "Установка завершена"
!define MUI_INSTFILESPAGE_FINISHHEADER_SUBTEXT "Программа ${QUOTED} установлена."
!define MUI_INSTFILESPAGE_ABORTHEADER_TEXT "Установка прервана"
!define MUI_INSTFILESPAGE_ABORTHEADER_SUBTEXT "Программа ${QUOTED} установлена не полностью."
!insertmacro MUI_PAGE_INSTFILES

; The box starts the program the way its Start-menu shortcut does, in
; Documents, where it then keeps dannie.txt.
!define MUI_FINISHPAGE_TITLE "Программа ${QUOTED} установлена"
!define MUI_FINISHPAGE_TEXT \
  "Запускайте её ярлыком ${QUOTED} в меню «Пуск»: реестр она сохраняет в файл dannie.txt в папке «Документы».$\r$\n$\r$\nНажмите «Готово», чтобы закрыть мастер установки."
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "Запустить программу ${QUOTED}"
!define MUI_FINISHPAGE_RUN_FUNCTION StartProgram
!insertmacro MUI_PAGE_FINISH

!define MUI_PAGE_HEADER_TEXT "Удаление программы ${QUOTED}"
!define MUI_PAGE_HEADER_SUBTEXT "Программа будет удалена с этого компьютера."
!define MUI_UNCONFIRMPAGE_TEXT_TOP \
  "Программа ${QUOTED} будет удалена из папки, указанной ниже. Файлы реестра dannie.txt и dannie.txt.bak останутся на месте. Нажмите «Удалить», чтобы продолжить."
; The label beside the folder has room for a word or two.
!define MUI_UNCONFIRMPAGE_TEXT_LOCATION "Папка:"
!insertmacro MUI_UNPAGE_CONFIRM

!define MUI_PAGE_HEADER_TEXT "Удаление"
!define MUI_PAGE_HEADER_SUBTEXT "Подождите, идёт удаление программы ${QUOTED}..."
!define MUI_INSTFILESPAGE_FINISHHEADER_TEXT "Удаление завершено"
!define MUI_INSTFILESPAGE_FINISHHEADER_SUBTEXT "Программа ${QUOTED} удалена."
; The page leaves these two defined after the installer's page.
!define /redef MUI_INSTFILESPAGE_ABORTHEADER_TEXT "Удаление прервано"
!define /redef MUI_INSTFILESPAGE_ABORTHEADER_SUBTEXT "Программа ${QUOTED} удалена не полностью."
!insertmacro MUI_UNPAGE_INSTFILES

; The install mode page takes its header from the language file; a string
; defined before the language is loaded replaces the stock one.
!define MULTIUSER_TEXT_INSTALLMODE_TITLE "Для кого установить"
!define MULTIUSER_TEXT_INSTALLMODE_SUBTITLE "Выберите, для кого установить программу ${QUOTED}."
!insertmacro MUI_LANGUAGE "Russian"

; The installer file's own Properties → Details.
VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=${LANG_RUSSIAN} "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=${LANG_RUSSIAN} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_RUSSIAN} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_RUSSIAN} "FileDescription" "Установка программы «${PRODUCT}»"
VIAddVersionKey /LANG=${LANG_RUSSIAN} "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=${LANG_RUSSIAN} "LegalCopyright" "MIT License"

Function .onInit
  !insertmacro MULTIUSER_INIT
FunctionEnd

; The finish page's "Запустить" box: the program starts in the Documents of
; the user who installs it, as the shortcut starts it, and never in its own
; folder, which may be read-only. For all users $DOCUMENTS is the public
; folder, so the current user's is taken for the moment.
Function StartProgram
  SetShellVarContext current
  SetOutPath "$DOCUMENTS"
  Exec '"$INSTDIR\zoo.exe"'
  ${If} $MultiUser.InstallMode == "AllUsers"
    SetShellVarContext all
  ${EndIf}
FunctionEnd

Section
  SetOutPath "$INSTDIR"
  File "/oname=zoo.exe" "${ZOO_EXE}"
  File "/oname=LICENSE.txt" "${LICENSE_FILE}"
  File "/oname=readme-ru.txt" "${README_FILE}"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ; The program saves dannie.txt to its working folder, so the shortcut
  ; starts it in the user's Documents: a folder the user can write to and
  ; finds again, never the program's own folder under Program Files.
  ; A shortcut for all users cannot name one user's Documents; Windows
  ; expands the variable in "Start in" for whoever starts it. ($DOCUMENTS
  ; would be the public Documents there, shared by everyone.)
  ${If} $MultiUser.InstallMode == "AllUsers"
    StrCpy $OUTDIR "%USERPROFILE%\Documents"
  ${Else}
    SetOutPath "$DOCUMENTS"
  ${EndIf}
  CreateShortCut "${SHORTCUT}" "$INSTDIR\zoo.exe" "" "$INSTDIR\zoo.exe" 0 \
    SW_SHOWNORMAL "" "Реестр животных зоопарка"
  SetOutPath "$INSTDIR"

  ; SHCTX is HKLM for all users and HKCU for one, as MultiUser.nsh chose.
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\zoo.exe,0"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" \
    '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" \
    '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode /S'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Function un.onInit
  !insertmacro MULTIUSER_UNINIT
  ; Undo the install this uninstaller belongs to, whatever the command line
  ; says: a copy installed for all users keeps its key in HKLM and its
  ; shortcut in the common Start menu.
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 != ""
  ${AndIf} $0 == $INSTDIR
    ${If} $MultiUser.Privileges == "Admin"
    ${OrIf} $MultiUser.Privileges == "Power"
      Call un.MultiUser.InstallMode.AllUsers
    ${Else}
      MessageBox MB_OK|MB_ICONSTOP \
        "Программа ${QUOTED} установлена для всех пользователей. Удалить её может только администратор." \
        /SD IDOK
      SetErrorLevel 5 ; ERROR_ACCESS_DENIED
      Quit
    ${EndIf}
  ${Else}
    Call un.MultiUser.InstallMode.CurrentUser
  ${EndIf}
FunctionEnd

Section "Uninstall"
  ; A running zoo.exe cannot be deleted. Stop before anything is removed,
  ; rather than report success and leave a half-removed program behind.
  Delete "$INSTDIR\zoo.exe"
  ${If} ${FileExists} "$INSTDIR\zoo.exe"
    MessageBox MB_OK|MB_ICONSTOP \
      "Не удалось удалить $INSTDIR\zoo.exe. Закройте программу ${QUOTED} и повторите удаление." \
      /SD IDOK
    Abort
  ${EndIf}
  Delete "${SHORTCUT}"
  ; Each file by name: a dannie.txt saved into this folder (by starting
  ; zoo.exe here) is the user's and stays, and with it the folder.
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\readme-ru.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  ${If} ${FileExists} "$INSTDIR\*.*"
    DetailPrint "Папка $INSTDIR оставлена: в ней есть ваши файлы."
  ${EndIf}
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
SectionEnd
