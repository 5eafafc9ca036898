; The plug-in's installer for a Windows host: its files into the host's folder, its key with the
; default settings, and an uninstall entry; the uninstaller takes away exactly what this put there.
; Built by scripts/package.sh, which defines VERSION, FILES (the stripped modules), TOOLS (the
; install check), LISTS (modules.nsh, defaults.nsh) and OUTFILE.
;
; Options: /S (silent), /D=FOLDER (the host's folder, in any quoting: "/D=C:\A B", /D="C:\A B",
; or unquoted and last, as NSIS has it), /FORCE (a folder without the host's program), /? (usage).
; Exit status: 0 installed, 1 cancelled by the user, 2 a file could not be written, 3 usage (an
; unknown option, a /D= that names no full folder path or comes twice), 4 no such folder, 5 no
; host program in the folder (without /FORCE), 6 the installation in another folder could not be
; moved away. A refusal says why on standard error (when there is one) and in a message box
; (not in silent mode); nothing is installed.
Unicode true
SetCompressor /SOLID lzma
RequestExecutionLevel admin
!include "LogicLib.nsh"

!define PRODUCT "DUDERIZ11"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
!define HOST_KEY "Software\Pagenta"
!define PLUGINS_KEY "${HOST_KEY}\Plugins"
!define PLUGIN_KEY "${PLUGINS_KEY}\${PRODUCT}"
!define UNINSTALLER "Uninstall ${PRODUCT}.exe"
!define HOST_PROGRAM "Pagenta.exe"

!define STATUS_USAGE 3
!define STATUS_NO_FOLDER 4
!define STATUS_NO_HOST 5
!define STATUS_NOT_MOVED 6

Name "${PRODUCT} OCR output plug-in ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES\Pagenta"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
ShowInstDetails show
ShowUninstDetails show

Page directory "" "" DirectoryLeave
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Var Force       ; 1: /FORCE, or the person said yes to a folder without the host
Var Folder      ; the folder after /D=, cleaned before it becomes $INSTDIR (which NSIS edits as it is set)
Var Problem     ; the first fault of the command line
Var OldFolder   ; the folder of the installation before this one
Var NotRemoved  ; a file of the earlier folder that would not go

; A file that cannot be written (a silent File skips it and sets the error flag) fails the run
; instead of letting it end as though it had installed.
!macro WriteModule SOURCE NAME
  SetOutPath "$INSTDIR"
  ClearErrors
  File "${SOURCE}\${NAME}"
  ${If} ${Errors}
    StrCpy $R9 2
    StrCpy $R8 "${NAME} could not be written into $INSTDIR (in use by a running host, or a folder of that name?): close the host and run the installer again; the folder may hold part of this installation."
    Call Refuse
  ${EndIf}
!macroend
; ---- the modules: package.sh lists each as "${Module} KIND NAME" in modules.nsh, KIND one of
; plugin (always written, always taken away), tool (the same, from TOOLS) and shared (a runtime
; DLL: one the host already has stays the host's, and is never taken away).
!macro InstallModule KIND NAME
  !if ${KIND} == shared
    ClearErrors
    ReadRegDWORD $0 HKLM "${UNINSTALL_KEY}" "Installed ${NAME}"
    ${If} $0 == 1
    ${OrIfNot} ${FileExists} "$INSTDIR\${NAME}"
      !insertmacro WriteModule "${FILES}" "${NAME}"
      WriteRegDWORD HKLM "${UNINSTALL_KEY}" "Installed ${NAME}" 1
    ${EndIf}
  !else if ${KIND} == tool
    !insertmacro WriteModule "${TOOLS}" "${NAME}"
  !else
    !insertmacro WriteModule "${FILES}" "${NAME}"
  !endif
!macroend
; Takes a module away from FOLDER; a shared one only when this plug-in put it there. A file that
; stays is named in $NotRemoved.
!macro RemoveModule FOLDER KIND NAME
  !if ${KIND} == shared
    ClearErrors
    ReadRegDWORD $0 HKLM "${UNINSTALL_KEY}" "Installed ${NAME}"
    ${If} $0 == 1
      Delete "${FOLDER}\${NAME}"
    ${EndIf}
    ; The note goes with the file: one that stays is still this plug-in's to take.
    ${If} $0 == 1
    ${AndIf} ${FileExists} "${FOLDER}\${NAME}"
      StrCpy $NotRemoved "${FOLDER}\${NAME}"
    ${Else}
      DeleteRegValue HKLM "${UNINSTALL_KEY}" "Installed ${NAME}"
    ${EndIf}
  !else
    Delete "${FOLDER}\${NAME}"
    ${IfThen} ${FileExists} "${FOLDER}\${NAME}" ${|} StrCpy $NotRemoved "${FOLDER}\${NAME}" ${|}
  !endif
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

; Keys that were there before stay there after the uninstall: VAR is 1 when the key is missing.
!macro MissingKey VAR ROOTKEY SUBKEY
  StrCpy ${VAR} 0
  ClearErrors
  EnumRegKey $0 ${ROOTKEY} "${SUBKEY}" 0
  ${IfThen} ${Errors} ${|} StrCpy ${VAR} 1 ${|}
!macroend

; ---- talking to the caller: a silent installer has no window, so its lines go to the standard
; handles when the caller gave it some (a script, Wine from a terminal, cmd with 2>file).
!macro WriteStd HANDLE TEXT
  System::Call 'kernel32::GetStdHandle(i ${HANDLE}) p .r9'
  ${If} $9 != 0
  ${AndIf} $9 != -1
    FileWrite $9 "${TEXT}$\r$\n"
  ${EndIf}
!macroend

; Refuses with status $R9 and message $R8; nothing has been installed.
Function Refuse
  !insertmacro WriteStd -12 "${PRODUCT} setup: $R8"
  MessageBox MB_ICONSTOP "$R8" /SD IDOK
  SetErrorLevel $R9
  Quit
FunctionEnd

; ---- the command line, read from the process itself: NSIS takes an unquoted /D= off its own copy.
; NextArgument: the next argument of $R0 into $R1, the rest into $R0; $R2 is 0 for a bare
; argument, 1 for a quoted one, 2 for an unclosed quote, -1 when none is left.
Function NextArgument
  ${Do}
    StrCpy $0 $R0 1
    ${IfThen} $0 != " " ${|} ${ExitDo} ${|}
    StrCpy $R0 $R0 "" 1
  ${Loop}
  ${If} $R0 == ""
    StrCpy $R1 ""
    StrCpy $R2 -1
    Return
  ${EndIf}
  StrCpy $1 " "
  StrCpy $R2 0
  ${If} $0 == '"'
    StrCpy $1 '"'
    StrCpy $R2 1
    StrCpy $R0 $R0 "" 1
  ${EndIf}
  StrLen $2 $R0
  StrCpy $3 0
  ${Do}
    ${IfThen} $3 >= $2 ${|} ${ExitDo} ${|}
    StrCpy $0 $R0 1 $3
    ${IfThen} $0 == $1 ${|} ${ExitDo} ${|}
    IntOp $3 $3 + 1
  ${Loop}
  ${If} $R2 == 1
  ${AndIf} $3 >= $2
    StrCpy $R2 2
  ${EndIf}
  StrCpy $R1 $R0 $3
  IntOp $3 $3 + 1
  StrCpy $R0 $R0 "" $3
FunctionEnd

; $Folder as given after /D=, made a full folder path without quotes or a closing backslash, or
; $Problem set.
Function CleanFolder
  StrCpy $0 $Folder 1
  ${If} $0 == '"'
    StrCpy $0 $Folder "" -1
    ${If} $0 != '"'
      StrCpy $Problem 'the folder after /D= has an opening quote and no closing one: $Folder'
      Return
    ${EndIf}
    StrCpy $Folder $Folder -1 1
  ${EndIf}
  ${Do}
    StrCpy $0 $Folder "" -1
    ${IfThen} $0 != " " ${|} ${ExitDo} ${|}
    StrCpy $Folder $Folder -1
  ${Loop}
  StrLen $2 $Folder
  StrCpy $3 0
  ${DoWhile} $3 < $2
    StrCpy $0 $Folder 1 $3
    ${If} $0 == '"'
    ${OrIf} $0 == "/"
    ${OrIf} $0 == "*"
    ${OrIf} $0 == "?"
    ${OrIf} $0 == "<"
    ${OrIf} $0 == ">"
    ${OrIf} $0 == "|"
      StrCpy $Problem 'the folder after /D= holds "$0", which no Windows folder name has (/D= takes the rest of the command line, so it goes last): $Folder'
      Return
    ${EndIf}
    IntOp $3 $3 + 1
  ${Loop}
  StrCpy $0 $Folder 2 1
  StrCpy $1 $Folder 2
  ${If} $0 != ":\"
  ${AndIf} $1 != "\\"
    StrCpy $Problem 'the folder after /D= must be a full path such as C:\Program Files\Pagenta: "$Folder"'
    Return
  ${EndIf}
  System::Call 'kernel32::GetFullPathNameW(w "$Folder", i ${NSIS_MAX_STRLEN}, w .r0, p 0) i .r1'
  ${If} $1 > 0
  ${AndIf} $1 < ${NSIS_MAX_STRLEN}
    StrCpy $Folder $0
  ${EndIf}
  ${Do}
    StrCpy $0 $Folder "" -1
    StrLen $1 $Folder
    ${IfThen} $0 != "\" ${|} ${ExitDo} ${|}
    ${IfThen} $1 <= 3 ${|} ${ExitDo} ${|}
    StrCpy $Folder $Folder -1
  ${Loop}
FunctionEnd

; The first fault found is the one reported.
!macro Problem TEXT
  ${If} $Problem == ""
    StrCpy $Problem `${TEXT}`
  ${EndIf}
!macroend

Function ReadCommandLine
  StrCpy $Force 0
  StrCpy $Problem ""
  StrCpy $4 0  ; 1 once a /D= is seen
  StrCpy $7 0  ; 1 while the words after an unquoted /D= are its folder's
  StrCpy $8 "" ; the line after an unquoted /D=
  System::Call 'kernel32::GetCommandLineW() w .R0'
  Call NextArgument ; the program itself
  ${Do}
    Call NextArgument
    ${IfThen} $R2 == -1 ${|} ${ExitDo} ${|}
    ${If} $R2 == 2
      !insertmacro Problem `a quote on the command line is not closed: "$R1`
      ${ExitDo}
    ${EndIf}
    StrCpy $0 $R1 1
    ${If} $7 == 1
      ${IfThen} $0 != "/" ${|} ${Continue} ${|}
      ; An option after it: the caller meant it as one, so it still counts (a /S stays silent).
      !insertmacro Problem `/D= goes last: the rest of the command line is its folder, and $R1 follows it`
      StrCpy $7 0
    ${EndIf}
    StrCpy $0 $R1 3
    ${If} $0 == "/D="
      ${If} $4 == 1
        !insertmacro Problem `/D= is given twice`
        ${Continue}
      ${EndIf}
      StrCpy $4 1
      StrCpy $Folder $R1 "" 3
      ; Unquoted, it takes the rest of the line, spaces and all, as NSIS itself does.
      ${If} $R2 == 0
        StrCpy $7 1
        StrCpy $8 $R0
      ${EndIf}
    ${ElseIf} $R1 == "/S"
      SetSilent silent
    ${ElseIf} $R1 == "/FORCE"
      StrCpy $Force 1
    ${ElseIf} $R1 == "/NCRC"
    ${ElseIf} $R1 == "/?"
      !insertmacro WriteStd -11 "Usage: $EXEFILE [/S] [/FORCE] [/D=FOLDER]$\r$\n  /S  silent$\r$\n  /FORCE  install into a folder that holds no ${HOST_PROGRAM}$\r$\n  /D=FOLDER  the host's folder (default: the earlier installation's, else $PROGRAMFILES\Pagenta)$\r$\nExit status: 0 installed, 1 cancelled, 2 a file could not be written, 3 usage, 4 no such folder, 5 no ${HOST_PROGRAM} there, 6 the earlier installation could not be moved"
      MessageBox MB_ICONINFORMATION "$EXEFILE [/S] [/FORCE] [/D=FOLDER]$\n$\n/S: silent$\n/FORCE: into a folder without ${HOST_PROGRAM}$\n/D=FOLDER: the host's folder" /SD IDOK
      SetErrorLevel 0
      Quit
    ${Else}
      !insertmacro Problem `unknown option "$R1" (options: /S, /FORCE, /D=FOLDER; /? for help)`
    ${EndIf}
  ${Loop}
  ${If} $7 == 1
  ${AndIf} $8 != ""
    StrCpy $Folder "$Folder $8"
  ${EndIf}
  ${If} $4 == 1
  ${AndIf} $Problem == ""
    Call CleanFolder
    ${IfThen} $Problem == "" ${|} StrCpy $INSTDIR $Folder ${|}
  ${EndIf}
FunctionEnd

; The folder's checks: $R9 0 when fine, else the status with its message in $R8.
Function CheckFolder
  StrCpy $R9 0
  ${IfNot} ${FileExists} "$INSTDIR\*.*"
    StrCpy $R9 ${STATUS_NO_FOLDER}
    StrCpy $R8 "There is no folder $INSTDIR: install the host first, or name its folder with /D=."
  ${ElseIfNot} ${FileExists} "$INSTDIR\${HOST_PROGRAM}"
    ${If} $Force != 1
      StrCpy $R9 ${STATUS_NO_HOST}
      StrCpy $R8 "$INSTDIR holds no ${HOST_PROGRAM}: the plug-in works only in the host's folder. Name the host's folder with /D=, or add /FORCE to install there anyway."
    ${EndIf}
  ${EndIf}
FunctionEnd

; The installation before this one, when it is in another folder: $OldFolder, else "".
Function FindOtherInstallation
  ClearErrors
  ReadRegStr $OldFolder HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${If} ${Errors}
  ${OrIf} $OldFolder == $INSTDIR
    StrCpy $OldFolder ""
  ${EndIf}
FunctionEnd

Function .onInit
  Call ReadCommandLine
  ${If} $Problem != ""
    StrCpy $R9 ${STATUS_USAGE}
    StrCpy $R8 $Problem
    Call Refuse
  ${EndIf}
  ${If} ${Silent}
    Call CheckFolder
    ${IfThen} $R9 != 0 ${|} Call Refuse ${|}
  ${EndIf}
FunctionEnd

Function DirectoryLeave
  Call CheckFolder
  ${If} $R9 == ${STATUS_NO_FOLDER}
    MessageBox MB_ICONSTOP "$R8"
    Abort
  ${ElseIf} $R9 == ${STATUS_NO_HOST}
    MessageBox MB_ICONEXCLAMATION|MB_YESNO|MB_DEFBUTTON2 "$INSTDIR holds no ${HOST_PROGRAM}: the plug-in works only in the host's folder.$\n$\nInstall there anyway?" IDYES +2
    Abort
    StrCpy $Force 1
  ${EndIf}
  Call FindOtherInstallation
  ${If} $OldFolder != ""
    MessageBox MB_ICONQUESTION|MB_OKCANCEL "The plug-in is installed in $OldFolder. Installing it into $INSTDIR moves it: its files and uninstaller there are removed, its settings stay." IDOK +2
    Abort
  ${EndIf}
FunctionEnd

; Empties the earlier folder of what the earlier installation put there (its settings and the
; uninstall entry's notes of the keys it found stay), or refuses before anything is installed.
Function MoveAway
  DetailPrint "Moving the installation from $OldFolder to $INSTDIR"
  StrCpy $NotRemoved ""
  !define Module "!insertmacro RemoveModule $OldFolder"
  !include "${LISTS}\modules.nsh"
  !undef Module
  ${If} $NotRemoved != ""
    StrCpy $R9 ${STATUS_NOT_MOVED}
    StrCpy $R8 "The installation in $OldFolder could not be moved: $NotRemoved would not go (in use by a running host?). Close the host and run the installer again; nothing was installed into $INSTDIR."
    Call Refuse
  ${EndIf}
  Delete "$OldFolder\${UNINSTALLER}"
  !insertmacro WriteStd -11 "${PRODUCT} setup: moved the installation from $OldFolder to $INSTDIR"
FunctionEnd

Section "Install"
  ; The GUI's directory page checked the folder already; a silent run did so at the start.
  Call FindOtherInstallation
  ; Only a first installation learns which keys were there before it.
  ClearErrors
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  StrCpy $5 0
  StrCpy $6 0
  ${If} ${Errors}
    !insertmacro MissingKey $5 HKCU "${HOST_KEY}"
    !insertmacro MissingKey $6 HKCU "${PLUGINS_KEY}"
  ${ElseIf} $OldFolder != ""
    Call MoveAway
  ${EndIf}

  !define Module "!insertmacro InstallModule"
  !include "${LISTS}\modules.nsh"
  !undef Module

  WriteRegStr HKCU "${PLUGIN_KEY}" "Path" "$INSTDIR\DUDERIZ.dll"
  WriteRegStr HKCU "${PLUGIN_KEY}" "Version" "${VERSION}"
  !include "${LISTS}\defaults.nsh"

  ; Written once the files are in place, so a refused run leaves no entry behind.
  ${IfThen} $5 == 1 ${|} WriteRegDWORD HKLM "${UNINSTALL_KEY}" "Created host key" 1 ${|}
  ${IfThen} $6 == 1 ${|} WriteRegDWORD HKLM "${UNINSTALL_KEY}" "Created plug-ins key" 1 ${|}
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
  !define Module "!insertmacro RemoveModule $INSTDIR"
  !include "${LISTS}\modules.nsh"
  !undef Module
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
