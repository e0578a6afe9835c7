; Peakwell's Windows installer, made by makensis from the build's files
; (cmake/WindowsInstaller.cmake passes them in):
;
;   PEAKWELL_VERSION    the version, three numbers
;   PEAKWELL_FILES      an include file with the macros PEAKWELL_INSTALL_FILES
;                       and PEAKWELL_REMOVE_FILES, one line per file
;   PEAKWELL_PROGRAM    the program's file name, when the build has it (the
;                       Start-menu entry and the finish page's "run" box)
;   PEAKWELL_ICON       the application icon (.ico)
;   PEAKWELL_OUTFILE    the installer to write
;
; It installs for the current user only, without administrator rights, where
; Windows keeps such programs (%LOCALAPPDATA%\Programs), and registers its
; uninstaller in the user's own part of the registry, so the program shows
; in that user's Apps list. The settings (%APPDATA%\Peakwell) are the
; user's, not the installation's: the uninstaller keeps them unless its
; "My settings" box is ticked (or /RemoveSettings is given with /S).

; A 64-bit installer for 64-bit programs (it also runs where Windows has no
; 32-bit layer left); the amd64 target is Unicode throughout.
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma

!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh

!define PRODUCT "Peakwell"
!define PUBLISHER "The Peakwell developers"
!define UNINSTALLER "uninstall.exe"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"

Name "${PRODUCT}"
OutFile "${PEAKWELL_OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
; A reinstall goes where the last one went, even if the user chose elsewhere.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"

VIProductVersion "${PEAKWELL_VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${PEAKWELL_VERSION}"
VIAddVersionKey /LANG=1033 "FileVersion" "${PEAKWELL_VERSION}"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} installer"
VIAddVersionKey /LANG=1033 "LegalCopyright" "MIT License, the Peakwell developers"

!define MUI_ICON "${PEAKWELL_ICON}"
!define MUI_UNICON "${PEAKWELL_ICON}"
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_NODESC

!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!ifdef PEAKWELL_PROGRAM
  !define MUI_FINISHPAGE_RUN "$INSTDIR\${PEAKWELL_PROGRAM}"
!endif
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_COMPONENTS
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"

!include "${PEAKWELL_FILES}"

Section "Install"
  ; $SMPROGRAMS and $APPDATA are the user's own folders, not All Users'.
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  !insertmacro PEAKWELL_INSTALL_FILES
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"

  !ifdef PEAKWELL_PROGRAM
    CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\${PEAKWELL_PROGRAM}" "" "$INSTDIR\${PEAKWELL_PROGRAM}" 0
  !endif

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${PEAKWELL_VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  ; The uninstaller carries the application icon, with or without the program.
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${UNINSTALLER},0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ; The Apps list shows the size in KiB.
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" "$0"
SectionEnd

; The user's own files first (only when asked for), then the installation.
Section /o "un.My settings" SectionSettings
  SetShellVarContext current
  RMDir /r "$APPDATA\${PRODUCT}"
SectionEnd

Section "un.${PRODUCT}" SectionProgram
  SectionIn RO
  SetShellVarContext current
  !insertmacro PEAKWELL_REMOVE_FILES
  Delete "$INSTDIR\${UNINSTALLER}"
  ; Only the files installed are removed, and the folder only when nothing
  ; else is left in it: the user may have chosen a folder of their own.
  RMDir "$INSTDIR"
  !ifdef PEAKWELL_PROGRAM
    Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  !endif
  ; The Apps list's entry goes last: an uninstall cut short can be run again
  ; from there.
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd

Function un.onInit
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/RemoveSettings" $1
  ${IfNot} ${Errors}
    SectionSetFlags ${SectionSettings} ${SF_SELECTED}
  ${EndIf}
FunctionEnd
