/* Identifiers of the module's dialog templates and their controls, shared by
 * the .rc files and the C++ code that binds the controls. Plain #defines only,
 * so that the resource compiler reads it as well. */
#ifndef QNU_UI_RESOURCES_RESOURCE_H
#define QNU_UI_RESOURCES_RESOURCE_H

#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif

/* Dialog templates */
#define IDD_BACKUP_RESTORE_VIEW 9
#define IDD_AUTHENTICATION 8000
#define IDD_SELECT_LOGO_FILE 11001
#define IDD_BACKUP_PASSWORD 11003

/* Backup/Restore view (template 9) */
#define IDC_BACKUP_GROUP 11010
#define IDC_OPTION_GROUP 11017
#define IDC_STORED_LOGO 11002
#define IDC_LOGO_MODE 11024
#define IDC_PRINTER_SETTINGS 11004
#define IDC_WEB_CONTENTS 11027
#define IDC_SAVE_CERTIFICATE 11028
#define IDC_CERTIFICATE 11029
#define IDC_ADMIN_PASSWORD 11030
#define IDC_BACKUP 5004
#define IDC_BACKUP_JSON 11025
#define IDC_JSON_LABEL 11026
#define IDC_RESTORE_GROUP 11011
#define IDC_FILE_NAME_LABEL 11013
#define IDC_RESTORE_FILE 11005
#define IDC_BROWSE 11006
#define IDC_DESCRIPTION_GROUP 11014
#define IDC_DESCRIPTION 11018
#define IDC_RESTORE 11009

/* Administrator password (template 8000) */
#define IDC_AUTH_PROMPT 8001
#define IDC_AUTH_PASSWORD 8002

/* Select logo file (template 11001) */
#define IDC_LOGO_PROMPT 11000
#define IDC_LOGO_FILE 11020
#define IDC_LOGO_BROWSE 11021

/* New administrator password (template 11003) */
#define IDC_NEW_PASSWORD_LABEL 11031
#define IDC_NEW_PASSWORD 1104
#define IDC_NEW_PASSWORD_NOTE 1103

#endif
