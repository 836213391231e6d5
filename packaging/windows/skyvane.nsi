; The per-user installer of Skyvane for Windows, built by scripts/build-windows.sh with Debian's
; makensis:
;   makensis -DSTAGE=FOLDER -DOUTFILE=FILE packaging/windows/skyvane.nsi
; STAGE holds what the zip holds (skyvane.exe, README.txt and the licences, with CR LF). It asks
; for no administrator rights and writes nothing outside the user's own profile: the program
; folder under %LOCALAPPDATA%\Programs, a Start-menu shortcut, optionally one in the Startup
; folder, and the uninstall entry under HKCU.

Unicode true
; skyvane.exe is a 64-bit program, so its installer may be one too.
Target amd64-unicode
RequestExecutionLevel user
ManifestDPIAware true
; The same bytes from the same inputs: no file times in the installer, and a fixed compressor.
SetDateSave off
SetCompressor /SOLID lzma

!ifndef STAGE
  !error "STAGE is the folder that holds the files to install"
!endif
!ifndef OUTFILE
  !define OUTFILE "skyvane-1.0-setup.exe"
!endif
!define VERSION "1.0"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Skyvane"
!define PUBLISHER "The Skyvane developers"
!define HOMEPAGE "https://github.com/skyvane/skyvane"
; The class of Form1's window, which every copy has: shown in a settings copy, hidden in the
; background copy.
!define FORM1_CLASS "SkyvaneForm1"

Name "Skyvane"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Skyvane"
BrandingText "Skyvane ${VERSION}"

VIProductVersion "${VERSION}.0.0"
VIAddVersionKey /LANG=1033 "ProductName" "Skyvane"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileDescription" "Skyvane ${VERSION} setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include WinMessages.nsh

!define MUI_ICON "skyvane.ico"
!define MUI_UNICON "skyvane.ico"
!define MUI_COMPONENTSPAGE_NODESC
!define MUI_FINISHPAGE_RUN "$INSTDIR\skyvane.exe"
!define MUI_FINISHPAGE_RUN_PARAMETERS "/settings"
!define MUI_FINISHPAGE_RUN_TEXT "Open Skyvane's settings"
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\README.txt"
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED

!insertmacro MUI_PAGE_LICENSE "${STAGE}/LICENSE.txt"
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_COMPONENTS
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; 1 once EndCopies has ended a background copy of the folder, which the installer starts again.
Var EndedBackground

; EndCopies ends every copy of Skyvane that runs from $INSTDIR, and no other: a copy is found by
; its Form1 window, and is of this folder when the long name of its program file is this
; folder's skyvane.exe (a copy started by the short 8.3 name has the same long name). A close
; request reaches Form1 as the close box's would: a settings copy asks its save question, and
; ends on Yes or No; the background copy ends without a word. A settings copy that stays (its
; question answered Cancel, or another of its windows open) is left alone, and the user is asked
; to close it or give up; a background copy that does not end has nothing to lose and is ended.
!macro EndCopies un
Function ${un}EndCopies
    StrCpy $EndedBackground 0
    System::Call 'kernel32::GetLongPathNameW(w "$INSTDIR\skyvane.exe", w .r1, i ${NSIS_MAX_STRLEN}) i .r0'
    ${If} $0 = 0
        Return ; no program, so no copy of it
    ${EndIf}
    again:
    StrCpy $2 0
    next:
        FindWindow $2 "${FORM1_CLASS}" "" 0 $2
        ${If} $2 = 0
            Return
        ${EndIf}
        System::Call 'user32::GetWindowThreadProcessId(p r2, *i 0 r3)'
        ; SYNCHRONIZE | PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION
        System::Call 'kernel32::OpenProcess(i 0x00101001, i 0, i r3) p .r4'
        ${If} $4 P= 0
            Goto next
        ${EndIf}
        StrCpy $5 ${NSIS_MAX_STRLEN}
        StrCpy $6 ""
        System::Call 'kernel32::QueryFullProcessImageNameW(p r4, i 0, w .r6, *i r5)'
        System::Call 'kernel32::GetLongPathNameW(w r6, w .r6, i ${NSIS_MAX_STRLEN})'
        ${If} $6 != $1 ; StrCmp ignores case, as NTFS does
            System::Call 'kernel32::CloseHandle(p r4)'
            Goto next
        ${EndIf}
        System::Call 'user32::IsWindowVisible(p r2) i .r7'
        ${If} $7 = 0
            StrCpy $EndedBackground 1
        ${EndIf}
        ; Returns once the close is handled: after the save question, for a settings copy.
        System::Call 'user32::SendMessageTimeoutW(p r2, i ${WM_CLOSE}, p 0, p 0, i 0, i 3600000, *p .r8)'
        System::Call 'kernel32::WaitForSingleObject(p r4, i 10000) i .r0'
        ${If} $0 != 0
        ${AndIf} $7 = 0
            System::Call 'kernel32::TerminateProcess(p r4, i 1)'
            System::Call 'kernel32::WaitForSingleObject(p r4, i 10000) i .r0'
        ${EndIf}
        System::Call 'kernel32::CloseHandle(p r4)'
        ${If} $0 != 0
            MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
                "Skyvane's settings window is still open.$\r$\n$\r$\nClose it (answer its question with Yes or No), then click Retry." \
                /SD IDCANCEL IDRETRY again
            Abort "Skyvane is still running from $INSTDIR."
        ${EndIf}
        ; The list of windows changed: look again from the top.
        Goto again
FunctionEnd
!macroend
!insertmacro EndCopies ""
!insertmacro EndCopies "un."

Section "Skyvane" SectionProgram
    SectionIn RO
    SetOutPath "$INSTDIR"
    Call EndCopies
    File "${STAGE}/skyvane.exe"
    File "${STAGE}/README.txt"
    File "${STAGE}/LICENSE.txt"
    File "${STAGE}/LICENSE-mingw-w64.txt"
    WriteUninstaller "$INSTDIR\uninstall.exe"
    ; The Start menu's entry asks for the settings window, and starts the background copy
    ; when none runs.
    CreateDirectory "$SMPROGRAMS"
    CreateShortcut "$SMPROGRAMS\Skyvane.lnk" "$INSTDIR\skyvane.exe" "/settings" \
        "$INSTDIR\skyvane.exe" 0 SW_SHOWNORMAL "" "Rotate the Active Worlds backdrop"

    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Skyvane"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\skyvane.exe,0"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "URLInfoAbout" "${HOMEPAGE}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "HelpLink" "${HOMEPAGE}/issues"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "Start Skyvane when I log in" SectionStartup
    ; The Startup folder's entry starts the program without arguments: the hidden copy.
    CreateDirectory "$SMSTARTUP"
    CreateShortcut "$SMSTARTUP\Skyvane.lnk" "$INSTDIR\skyvane.exe" "" \
        "$INSTDIR\skyvane.exe" 0 SW_SHOWNORMAL "" "Rotate the Active Worlds backdrop"
SectionEnd

Section "-After"
    ; A reinstall without the option takes the earlier one's entry away. The choice is kept
    ; for the next reinstall, which offers it again as the user left it.
    ${If} ${SectionIsSelected} ${SectionStartup}
        WriteRegDWORD HKCU "${UNINSTALL_KEY}" "StartAtLogin" 1
    ${Else}
        Delete "$SMSTARTUP\Skyvane.lnk"
        WriteRegDWORD HKCU "${UNINSTALL_KEY}" "StartAtLogin" 0
    ${EndIf}
    ; The background copy that ran before the update runs again, from the new program.
    ${If} $EndedBackground = 1
        Exec '"$INSTDIR\skyvane.exe"'
    ${EndIf}
SectionEnd

Section "un.Skyvane" SectionUninstallProgram
    SectionIn RO
    Call un.EndCopies
    Delete "$SMSTARTUP\Skyvane.lnk"
    Delete "$SMPROGRAMS\Skyvane.lnk"
    Delete "$INSTDIR\skyvane.exe"
    Delete "$INSTDIR\README.txt"
    Delete "$INSTDIR\LICENSE.txt"
    Delete "$INSTDIR\LICENSE-mingw-w64.txt"
    Delete "$INSTDIR\uninstall.exe"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
    ; Gone only when empty: the settings file stays unless the next part removes it.
    RMDir "$INSTDIR"
SectionEnd

Section /o "un.Remove my settings (skyvane.ini)" SectionUninstallSettings
    Delete "$INSTDIR\skyvane.ini"
    RMDir "$INSTDIR"
SectionEnd

; A reinstall offers starting at login as the last install left it: as it recorded the choice,
; or, for an install that recorded none, as its Startup shortcut shows it. A first install
; offers it ticked.
Function .onInit
    ClearErrors
    ReadRegDWORD $0 HKCU "${UNINSTALL_KEY}" "StartAtLogin"
    ${If} ${Errors}
        ClearErrors
        ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "UninstallString"
        ${If} ${Errors}
            Return
        ${EndIf}
        StrCpy $0 0
        ${If} ${FileExists} "$SMSTARTUP\Skyvane.lnk"
            StrCpy $0 1
        ${EndIf}
    ${EndIf}
    ${If} $0 = 0
        !insertmacro UnselectSection ${SectionStartup}
    ${EndIf}
FunctionEnd

; /REMOVESETTINGS ticks "Remove my settings" for an uninstall without pages (/S).
Function un.onInit
    ${GetParameters} $0
    ClearErrors
    ${GetOptions} $0 "/REMOVESETTINGS" $1
    ${IfNot} ${Errors}
        !insertmacro SelectSection ${SectionUninstallSettings}
    ${EndIf}
FunctionEnd
