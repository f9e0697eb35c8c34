; The Windows installer of Lanscout: both programs with the Qt and run-time DLLs they need,
; the manual and the licence, installed for the current user only (no administrator), with a
; Start menu entry and an entry under the installed programs. scripts/package-windows.sh
; stages the files, writes their lists and defines VERSION, STAGE, LISTS, OUTFILE and ICON.
;
; Silent use: setup.exe /S installs into %LOCALAPPDATA%\Programs\Lanscout (or /D=folder);
; uninstall.exe /S removes every installed file and keeps the user's Lanscout.ini and removes
; the log-on value "Lanscout" of the Run key. /REMOVESETTINGS also removes Lanscout.ini (and
; the debug log), /KEEPRUNVALUE keeps the log-on value.

; A 64-bit setup for 64-bit programs; it also runs where no 32-bit subsystem is installed.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true

!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "LogicLib.nsh"
!include "Sections.nsh"

!define PRODUCT "Lanscout"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
; An installation over an older one goes where that one is.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"

; The setup program's own version resource, which freshen compares with the PAD file.
VIProductVersion "${VERSION}"
VIFileVersion "${VERSION}"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "${PRODUCT} setup"
VIAddVersionKey "LegalCopyright" "MIT licence"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_FINISHPAGE_RUN "$INSTDIR\lsc.exe"
!define MUI_COMPONENTSPAGE_NODESC

!insertmacro MUI_PAGE_LICENSE "${STAGE}\LICENSE.txt"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_COMPONENTS
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Section "Lanscout" SecProgram
  SectionIn RO
  ; The settings live in %APPDATA%\Lanscout and are never touched here, so an installation
  ; over an older version keeps them. Files of the older version are replaced in place.
  SetOutPath "$INSTDIR"
  !include "${LISTS}\install_files.nsh"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateShortCut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\lsc.exe" "" "$INSTDIR\lsc.exe" 0

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\lsc.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "un.Lanscout" UnSecProgram
  SectionIn RO
  !include "${LISTS}\uninstall_files.nsh"
  Delete "$INSTDIR\uninstall.exe"
  ; Only an empty folder goes: files the user put there stay.
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd

Section "un.Remove the log-on entry (Execute at Windows start-up.)" UnSecRunValue
  DeleteRegValue HKCU "${RUN_KEY}" "${PRODUCT}"
SectionEnd

Section /o "un.Remove my settings and profiles (Lanscout.ini)" UnSecSettings
  Delete "$APPDATA\${PRODUCT}\Lanscout.ini"
  Delete "$APPDATA\${PRODUCT}\Lanscout.log"
  ; The hidden files on which the programs' writers of these two files take their lock.
  Delete "$APPDATA\${PRODUCT}\.Lanscout.ini.lock"
  Delete "$APPDATA\${PRODUCT}\.Lanscout.log.lock"
  RMDir "$APPDATA\${PRODUCT}"
SectionEnd

Function un.onInit
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/REMOVESETTINGS" $R1
  ${IfNot} ${Errors}
    SectionSetFlags ${UnSecSettings} ${SF_SELECTED}
  ${EndIf}
  ClearErrors
  ${GetOptions} $R0 "/KEEPRUNVALUE" $R1
  ${IfNot} ${Errors}
    SectionSetFlags ${UnSecRunValue} 0
  ${EndIf}
FunctionEnd
