; windows-installer - the per-user installer of the Windows build: no administrator rights, nothing machine-wide
; makensis -DVERSION=X.Y.Z -DSTAGE=folder -DFILES=list.nsh -DOUTFILE=setup.exe windows-installer.nsi
; STAGE holds the files to ship; FILES has one `!insertmacro StagedFile "NAME"` line for each of them.

Target amd64-unicode
SetCompressor /SOLID lzma
; Everything goes into the user's own folders and registry hive, so no elevation is asked for.
RequestExecutionLevel user

!include MUI2.nsh
!include FileFunc.nsh

!define PRODUCT "Vindrasolek"
; The launcher: the Start-menu entry and "Open with" start it, never the viewer beside it.
!define LAUNCHER "vindrasolek.exe"
!define UNINSTALLER "uninstall.exe"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
!define CLASSES "Software\Classes"
!define PROGID "Vindrasolek.csv"
!define CAPABILITIES "Software\${PRODUCT}\Capabilities"
; The shell's notice that file associations changed (SHCNE_ASSOCCHANGED, SHCNF_IDLIST).
!define SHCNE_ASSOCCHANGED 0x08000000

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"
VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=0 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=0 "FileDescription" "${PRODUCT} ${VERSION} setup"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "LegalCopyright" "The Vindrasolek developers"

!define MUI_FINISHPAGE_RUN "$INSTDIR\${LAUNCHER}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Function .onInit
  SetShellVarContext current
FunctionEnd

Function un.onInit
  SetShellVarContext current
FunctionEnd

!macro StagedFile name
  File "${STAGE}\${name}"
!macroend

Section "Install"
  ; A version installed before goes first, by its own uninstaller: a file it shipped and this one does not
  ; would otherwise stay behind, and with it the folder.
  IfFileExists "$INSTDIR\${UNINSTALLER}" 0 +2
    ExecWait '"$INSTDIR\${UNINSTALLER}" /S _?=$INSTDIR'

  SetOutPath "$INSTDIR"
  !include "${FILES}"
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"
  ; The shortcut starts in the install folder.
  CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\${LAUNCHER}"

  ; "Open with" for .csv files: a ProgID of our own listed among the extension's choices, never the
  ; extension's default, which stays the user's.
  WriteRegStr HKCU "${CLASSES}\${PROGID}" "" "Comma-separated table"
  WriteRegStr HKCU "${CLASSES}\${PROGID}\DefaultIcon" "" "$INSTDIR\${LAUNCHER},0"
  WriteRegStr HKCU "${CLASSES}\${PROGID}\shell\open\command" "" '"$INSTDIR\${LAUNCHER}" "%1"'
  WriteRegNone HKCU "${CLASSES}\.csv\OpenWithProgids" "${PROGID}"
  ; The application itself, as "Open with" lists it when it is chosen by its file.
  WriteRegStr HKCU "${CLASSES}\Applications\${LAUNCHER}" "FriendlyAppName" "${PRODUCT}"
  WriteRegStr HKCU "${CLASSES}\Applications\${LAUNCHER}\shell\open\command" "" '"$INSTDIR\${LAUNCHER}" "%1"'
  WriteRegStr HKCU "${CLASSES}\Applications\${LAUNCHER}\SupportedTypes" ".csv" ""
  ; Settings' default apps offer it for .csv, for the user to choose.
  WriteRegStr HKCU "${CAPABILITIES}" "ApplicationName" "${PRODUCT}"
  WriteRegStr HKCU "${CAPABILITIES}" "ApplicationDescription" "Parallel-coordinates viewer of one table"
  WriteRegStr HKCU "${CAPABILITIES}\FileAssociations" ".csv" "${PROGID}"
  WriteRegStr HKCU "Software\RegisteredApplications" "${PRODUCT}" "${CAPABILITIES}"

  ; The entry in the user's list of installed apps.
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "The Vindrasolek developers"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${LAUNCHER},0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0

  System::Call 'shell32::SHChangeNotify(i ${SHCNE_ASSOCCHANGED}, i 0, p 0, p 0)'
SectionEnd

!macroundef StagedFile
!macro StagedFile name
  Delete "$INSTDIR\${name}"
!macroend

Section "Uninstall"
  !include "${FILES}"
  ; The viewer started from the shortcut writes its log in its own folder.
  Delete "$INSTDIR\log.txt"
  Delete "$INSTDIR\${UNINSTALLER}"
  ; Only an empty folder goes: one the user chose may hold files of theirs.
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"

  DeleteRegKey HKCU "${CLASSES}\${PROGID}"
  DeleteRegValue HKCU "${CLASSES}\.csv\OpenWithProgids" "${PROGID}"
  ; The extension's keys go only when nothing else is left in them.
  DeleteRegKey /ifempty HKCU "${CLASSES}\.csv\OpenWithProgids"
  DeleteRegKey /ifempty HKCU "${CLASSES}\.csv"
  DeleteRegKey HKCU "${CLASSES}\Applications\${LAUNCHER}"
  DeleteRegKey /ifempty HKCU "${CLASSES}\Applications"
  DeleteRegValue HKCU "Software\RegisteredApplications" "${PRODUCT}"
  DeleteRegKey /ifempty HKCU "Software\RegisteredApplications"
  DeleteRegKey HKCU "Software\${PRODUCT}"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  DeleteRegKey /ifempty HKCU "Software\Microsoft\Windows\CurrentVersion\Uninstall"

  System::Call 'shell32::SHChangeNotify(i ${SHCNE_ASSOCCHANGED}, i 0, p 0, p 0)'
SectionEnd
