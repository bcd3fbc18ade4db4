; The Windows installer, built on Debian by scripts/build-windows with Debian's makensis:
;   makensis -DVERSION=1.0.0 -DROOT=<repository> -DPACKAGE=<folder of the .zip>
;            -DINSTALL_FILES=<.nsh> -DREMOVE_FILES=<.nsh> -DOUTFILE=<setup.exe> this-file
; INSTALL_FILES and REMOVE_FILES list the package's files one by one (written by the build),
; so that the uninstaller removes exactly what was installed and never a folder's other files.
;
; Per-user (default) or per-machine; MultiUser asks Windows for the highest rights the user has,
; so an administrator is asked once at the start and can then choose either. Silent use:
;   setup.exe /S [/CurrentUser | /AllUsers] [/PATH] [/D=folder]
;   uninstall.exe /S                   (Add/Remove Programs runs it with the right mode)
; /PATH puts the folder with sparvel-focus.exe on the PATH, as the component of that name does.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma

!define NAME "Sparvel Mask Guide"
!define EXE "sparvel-mask-guide.exe"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\SparvelMaskGuide"
!define APP_KEY "Software\Sparvel\Mask Guide"
; What the program itself remembers for the user (the focus reading's settings).
!define SETTINGS_KEY "Software\Sparvel\sparvel-mask-guide"
!define USER_ENVIRONMENT "Environment"
!define MACHINE_ENVIRONMENT "SYSTEM\CurrentControlSet\Control\Session Manager\Environment"

Name "${NAME}"
OutFile "${OUTFILE}"
BrandingText "${NAME} ${VERSION}"
VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${NAME}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "${NAME} installer"
VIAddVersionKey "LegalCopyright" "GPL-3.0-or-later"

!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_INSTALLMODE_DEFAULT_CURRENTUSER
!define MULTIUSER_INSTALLMODE_INSTDIR "${NAME}"
!define MULTIUSER_USE_PROGRAMFILES64
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_KEY "${APP_KEY}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_VALUENAME "InstallFolder"
!include MultiUser.nsh
!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh
!include WinMessages.nsh
!include WordFunc.nsh

!define MUI_ICON "${ROOT}/app/icons/sparvel-mask-guide.ico"
!define MUI_UNICON "${ROOT}/app/icons/sparvel-mask-guide.ico"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\${EXE}"
!define MUI_FINISHPAGE_RUN_TEXT "Start ${NAME}"

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${ROOT}/LICENSE"
!insertmacro MULTIUSER_PAGE_INSTALLMODE
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"


; $0: the PATH of this install mode's environment, as stored.
!macro ReadPath
    ${If} $MultiUser.InstallMode == "AllUsers"
        ReadRegStr $0 HKLM "${MACHINE_ENVIRONMENT}" "Path"
    ${Else}
        ReadRegStr $0 HKCU "${USER_ENVIRONMENT}" "Path"
    ${EndIf}
!macroend

!macro WritePath
    ${If} $MultiUser.InstallMode == "AllUsers"
        WriteRegExpandStr HKLM "${MACHINE_ENVIRONMENT}" "Path" $0
    ${ElseIf} $0 == ""
        DeleteRegValue HKCU "${USER_ENVIRONMENT}" "Path"
    ${Else}
        WriteRegExpandStr HKCU "${USER_ENVIRONMENT}" "Path" $0
    ${EndIf}
    ; Programs started from now on (a new command prompt) see the change.
    SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=5000
!macroend

Section "${NAME}" SectionProgram
    SectionIn RO
    !include "${INSTALL_FILES}"
    SetOutPath "$INSTDIR"
    WriteUninstaller "$INSTDIR\uninstall.exe"

    CreateShortcut "$SMPROGRAMS\${NAME}.lnk" "$INSTDIR\${EXE}" "" "$INSTDIR\${EXE}" 0
    CreateShortcut "$SMPROGRAMS\${NAME} with focus reading.lnk" "$INSTDIR\${EXE}" \
        "--focus-reading" "$INSTDIR\${EXE}" 0

    ${If} $MultiUser.InstallMode == "AllUsers"
        StrCpy $R0 "/AllUsers"
        WriteRegStr HKLM "${APP_KEY}" "InstallFolder" "$INSTDIR"
    ${Else}
        StrCpy $R0 "/CurrentUser"
        WriteRegStr HKCU "${APP_KEY}" "InstallFolder" "$INSTDIR"
    ${EndIf}
    ; SHCTX: HKLM per machine, HKCU per user (set by the install mode).
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${NAME}"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${EXE},0"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "Sparvel"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe" $R0'
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" $R0 /S'
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section /o "sparvel-focus on the PATH" SectionPath
    !insertmacro ReadPath
    ; Already there (a second install into the same folder): nothing to add.
    ${StrStr} $1 ";$0;" ";$INSTDIR;"
    ${If} $1 == ""
        StrLen $1 $0
        StrLen $2 $INSTDIR
        IntOp $1 $1 + $2
        ; makensis strings hold 1024 characters: a longer PATH would come back cut short.
        ${If} $1 >= 1000
            DetailPrint "PATH is too long to change safely: add $INSTDIR to it by hand"
            MessageBox MB_OK|MB_ICONINFORMATION "Your PATH is too long for the installer to change \
                safely. To run sparvel-focus from a command prompt, add $INSTDIR to it by hand." /SD IDOK
        ${Else}
            ${If} $0 == ""
                StrCpy $0 "$INSTDIR"
            ${Else}
                StrCpy $0 "$0;$INSTDIR"
            ${EndIf}
            !insertmacro WritePath
            WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "AddedToPath" 1
        ${EndIf}
    ${EndIf}
SectionEnd

Function .onInit
    !insertmacro MULTIUSER_INIT
    ${GetParameters} $0
    ClearErrors
    ${GetOptions} $0 "/PATH" $1
    ${IfNot} ${Errors}
        SectionSetFlags ${SectionPath} ${SF_SELECTED}
    ${EndIf}
FunctionEnd

Function un.onInit
    !insertmacro MULTIUSER_UNINIT
FunctionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
    !insertmacro MUI_DESCRIPTION_TEXT ${SectionProgram} "The guide, the live focus reading and \
        sparvel-focus, with Start-menu entries for the guide and for the guide with the focus reading."
    !insertmacro MUI_DESCRIPTION_TEXT ${SectionPath} "Adds the program's folder to the PATH, so that \
        sparvel-focus runs from any command prompt."
!insertmacro MUI_FUNCTION_DESCRIPTION_END

Section "Uninstall"
    ReadRegDWORD $1 SHCTX "${UNINSTALL_KEY}" "AddedToPath"
    ${If} $1 == 1
        !insertmacro ReadPath
        StrLen $2 $0
        ${If} $2 < 1000
            ; Whole entries only: ";PATH;" loses ";INSTDIR;", then the added ends go again.
            ${un.WordReplace} ";$0;" ";$INSTDIR;" ";" "+" $0
            StrCpy $0 $0 "" 1
            StrCpy $0 $0 -1
            !insertmacro WritePath
        ${EndIf}
    ${EndIf}

    Delete "$SMPROGRAMS\${NAME}.lnk"
    Delete "$SMPROGRAMS\${NAME} with focus reading.lnk"
    !include "${REMOVE_FILES}"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"

    DeleteRegKey SHCTX "${UNINSTALL_KEY}"
    ${If} $MultiUser.InstallMode == "AllUsers"
        DeleteRegKey HKLM "${APP_KEY}"
        DeleteRegKey /ifempty HKLM "Software\Sparvel"
    ${Else}
        DeleteRegKey HKCU "${APP_KEY}"
    ${EndIf}
    ; The settings the program wrote for the user who removes it.
    DeleteRegKey HKCU "${SETTINGS_KEY}"
    DeleteRegKey /ifempty HKCU "Software\Sparvel"
SectionEnd
