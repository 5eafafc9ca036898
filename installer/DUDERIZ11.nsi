; The plug-in's installer for a Windows host: its files into the host's folder, its key with the
; default settings, and an uninstall entry; the uninstaller takes away exactly what this put there.
; Built by scripts/package.sh, which defines VERSION, FILES (the stripped files), LISTS (files.nsh,
; defaults.nsh) and OUTFILE.
Unicode true
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!define PRODUCT "DUDERIZ11"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
!define HOST_KEY "Software\Pagenta"
!define PLUGINS_KEY "${HOST_KEY}\Plugins"
!define PLUGIN_KEY "${PLUGINS_KEY}\${PRODUCT}"
!define UNINSTALLER "Uninstall ${PRODUCT}.exe"

Name "${PRODUCT} OCR output plug-in ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES\Pagenta"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
ShowInstDetails show
ShowUninstDetails show

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

; The plug-in's own files: always written, always taken away.
!macro PluginFile NAME
  SetOutPath "$INSTDIR"
  File "${FILES}\${NAME}"
!macroend
; A runtime DLL: one the host already has stays the host's, and is never taken away.
!macro SharedFile NAME
  IfFileExists "$INSTDIR\${NAME}" +4 0
    SetOutPath "$INSTDIR"
    File "${FILES}\${NAME}"
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "Installed ${NAME}" 1
!macroend
!macro UnSharedFile NAME
  ClearErrors
  ReadRegDWORD $0 HKLM "${UNINSTALL_KEY}" "Installed ${NAME}"
  StrCmp $0 1 0 +2
    Delete "$INSTDIR\${NAME}"
!macroend
; A stored setting the user has keeps its value; a missing one gets the plug-in's default.
!macro DefaultDWord NAME VALUE
  ClearErrors
  ReadRegDWORD $0 HKCU "${PLUGIN_KEY}\Private" "${NAME}"
  IfErrors 0 +2
    WriteRegDWORD HKCU "${PLUGIN_KEY}\Private" "${NAME}" ${VALUE}
!macroend
!macro DefaultString NAME VALUE
  ClearErrors
  ReadRegStr $0 HKCU "${PLUGIN_KEY}\Private" "${NAME}"
  IfErrors 0 +2
    WriteRegStr HKCU "${PLUGIN_KEY}\Private" "${NAME}" "${VALUE}"
!macroend

; Keys that were there before stay there after the uninstall.
!macro RememberKey ROOTKEY SUBKEY FLAG
  ClearErrors
  EnumRegKey $0 ${ROOTKEY} "${SUBKEY}" 0
  IfErrors 0 +2
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "${FLAG}" 1
!macroend

Section "Install"
  IfFileExists "$INSTDIR\*.*" +3 0
    MessageBox MB_ICONSTOP "The host's folder $INSTDIR does not exist: install the host first, or choose its folder." /SD IDOK
    Abort "no host folder $INSTDIR"
  ; Only a first installation learns which keys were there before it.
  ClearErrors
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  IfErrors 0 installed_before
    !insertmacro RememberKey HKCU "${HOST_KEY}" "Created host key"
    !insertmacro RememberKey HKCU "${PLUGINS_KEY}" "Created plug-ins key"
  installed_before:

  !include "${LISTS}\files.nsh"

  WriteRegStr HKCU "${PLUGIN_KEY}" "Path" "$INSTDIR\DUDERIZ.dll"
  WriteRegStr HKCU "${PLUGIN_KEY}" "Version" "${VERSION}"
  !include "${LISTS}\defaults.nsh"

  WriteUninstaller "$INSTDIR\${UNINSTALLER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT} OCR output plug-in"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Tavo"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; The uninstaller runs from a copy in a folder of its own below %TEMP%, which it cannot take away
; while it runs (and Wine never takes it away at a restart): a hidden command takes it once the
; copy has ended.
Function un.RemoveOwnCopy
  StrCmp "$EXEDIR" "$INSTDIR" done
  SetOutPath "$TEMP"
  ExecShell "open" "$SYSDIR\cmd.exe" '/c for /l %i in (1,1,30) do @(ping -n 2 127.0.0.1 >nul & rd /s /q "$EXEDIR" 2>nul & if not exist "$EXEDIR" exit /b 0)' SW_HIDE
  done:
FunctionEnd

Section "Uninstall"
  Delete "$INSTDIR\DUDERIZ.dll"
  Delete "$INSTDIR\DudeRiz11Res.dll"
  !include "${LISTS}\unfiles.nsh"
  Delete "$INSTDIR\${UNINSTALLER}"

  DeleteRegKey HKCU "${PLUGIN_KEY}"
  ReadRegDWORD $0 HKLM "${UNINSTALL_KEY}" "Created plug-ins key"
  StrCmp $0 1 0 +2
    DeleteRegKey /ifempty HKCU "${PLUGINS_KEY}"
  ReadRegDWORD $0 HKLM "${UNINSTALL_KEY}" "Created host key"
  StrCmp $0 1 0 +2
    DeleteRegKey /ifempty HKCU "${HOST_KEY}"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  Call un.RemoveOwnCopy
SectionEnd
