/*
 * Holds the console's fixed texts as inline constexpr character arrays, grouped by the window or
 * action that shows them: the main window's pages, status panels, log kinds and menus, the
 * operator's message and kick prompts, the deny-mode dialog, the user information caption, the
 * version check results and the notices for links the settings do not name. Being inline, each
 * array has a single definition however many source files include the header.
 */
#pragma once
// The texts of the operator's console and its dialogs, used exactly as they
// stand. What the core itself logs or sends is in ServerTexts.h.

namespace dv::console {

// wMain
inline constexpr char kPageConnections[] = "Connections";
// Each page's title is followed by its tooltip, which shares the title's name with a Tip ending.
inline constexpr char kPageConnectionsTip[] = "Display the list of current connections.";
inline constexpr char kPageLists[] = "Lists";
inline constexpr char kPageListsTip[] = "List Management: Bans, etc.";
inline constexpr char kPageLogs[] = "Logs";
inline constexpr char kPageLogsTip[] = "Display the server's logfiles.";
inline constexpr char kSockListTip[] = "Right-Click for context menu.";
inline constexpr char kBannedIps[] = "Banned IPs";
inline constexpr char kNotImplemented[] = "Not implemented.";
inline constexpr char kLogEntries[] = "Log Entries";
// The log kinds keep their own constants even where the text repeats a page or menu title, such as
// kLogConnections beside kPageConnections, so either can be changed alone.
inline constexpr char kLogConnections[] = "Connections";
inline constexpr char kLogGeneral[] = "General";
inline constexpr char kLogChat[] = "Chat";

// Unlike the other texts, the three panel names begin with an underscore and are upper case; each
// is followed by a tip that describes the panel.
inline constexpr char kPanelMain[] = "_MAIN";
inline constexpr char kPanelMainTip[] = "This panel displays general information.";
inline constexpr char kPanelConnections[] = "_TOTALCONNECTIONS";
inline constexpr char kPanelConnectionsTip[] = "Total number of current connections to the server.";
inline constexpr char kPanelListener[] = "_MASTERSTATE";
// The three states this tip names are the same as the Accept, Deny and Offline menu entries below.
inline constexpr char kPanelListenerTip[] = "Master Socket State: ACCEPT, DENY, OFFLINE.";
// This prefix and the three panel information texts end in a space, so text put after them does
// not run into them.
inline constexpr char kConnectionsPrefix[] = "Connections: ";
inline constexpr char kPanelInfoTitle[] = "Panel information..";
inline constexpr char kPanelInfoMain[] = "General server status: ";
inline constexpr char kPanelInfoConnections[] = "Total open ";
inline constexpr char kPanelInfoListener[] = "Master socket status: ";
inline constexpr char kConnectionLogTitle[] = "Connection Log...";

inline constexpr char kMenuMain[] = "Main";
inline constexpr char kMenuConnections[] = "Connections";
inline constexpr char kMenuAccept[] = "Accept";
inline constexpr char kMenuDeny[] = "Deny";
inline constexpr char kMenuOffline[] = "Offline";
inline constexpr char kMenuReload[] = "Reload Settings";
inline constexpr char kMenuQuit[] = "Quit";
inline constexpr char kMenuAbout[] = "About";
// The forum, website and version check entries match the not-configured notices further down,
// which name the setting each of them needs.
inline constexpr char kMenuForum[] = "Go to Doodlevox forum..";
inline constexpr char kMenuWebsite[] = "Go to Doodlevox website..";
inline constexpr char kMenuCheckVersion[] = "Check for new version..";
inline constexpr char kMenuOp[] = "Op Menu";
inline constexpr char kMenuUserInfo[] = "User Info";
inline constexpr char kMenuMessage[] = "Message";
inline constexpr char kMenuMessageUser[] = "Message User";
inline constexpr char kMenuMessageAll[] = "Message All";
inline constexpr char kMenuKickUser[] = "Kick User";

// Operator actions
inline constexpr char kMessageUserTitle[] = "Message User...";
// The %1 in this prompt and in kKickPrompt is the one place left for the caller to fill.
inline constexpr char kMessageUserPrompt[] =
    "Enter the message to send to %1. You are limited to maximum of 512 characters.";
inline constexpr char kMessageAllTitle[] = "Message All Users...";
inline constexpr char kMessageAllPrompt[] = "Enter the message to send to all the currently connected users. "
                                            "You are limited to a maximum of 512 characters.";
inline constexpr char kKickTitle[] = "Kick User...";
inline constexpr char kKickPrompt[] = "If you are sure you want to kick %1, then please enter a reason and "
                                      "press Return. Otherwise press Escape or "
                                      "click Cancel. You are limited to 512 characters.";
inline constexpr char kKickDefaultReason[] = "[no reason given]";

// wDenyMsg
inline constexpr char kDenyCaption[] = "Deny...";
inline constexpr char kDenyInformation[] = "When the server is in Deny mode, all future connections from "
                                           "Doodlevox clients will be sent the message below "
                                           "and then disconnected from the server.";
inline constexpr char kDenyInfoMsg[] = "Please enter the message you would like to give to users before they "
                                       "get disconnected from the server. eg "
                                       "\"The planned tournament will begin at 4:00pm GMT!\". ";
// As their tips say, Accept keeps the message and denies all future connections, while Cancel goes
// back to accepting them.
inline constexpr char kDenyAccept[] = "Accept";
inline constexpr char kDenyAcceptTip[] = "Use this message and deny all future connections.";
inline constexpr char kDenyCancel[] = "Cancel";
inline constexpr char kDenyCancelTip[] = "Cancel and accept all future connections.";
inline constexpr char kDenyImageTip[] = "Information...";
inline constexpr char kDenyBlankTitle[] = "cmdAccept";
// The \r\n pairs put a blank line between the notice's two sentences.
inline constexpr char kDenyBlankText[] =
    "You need to put in a deny message!\r\n\r\nClick Cancel if you want to exit Deny mode.";

// wUserInfo
inline constexpr char kUserInfoCaption[] = "User Information";

// Version check
inline constexpr char kUpToDate[] = "Check done. You are already running the latest version of the server.";
inline constexpr char kUpdateAvailable[] = "There is an updated Doodlevox server available for download!";
inline constexpr char kUpdateError[] = "Error checking for update! Please check the logs!";
// The log form of kUpdateError has two markers, %1 and %2, for the caller to fill in that order.
inline constexpr char kUpdateErrorLog[] =
    "There was an error checking for a newer version of the server - %1: %2.";

// Links that Server.ini does not name yet
inline constexpr char kUpdateNotConfigured[] =
    "No update host is configured: set \"Update Host\" in the \"Links\" section of Data/Server.ini.";
// Each notice names the exact section and setting keys to set, so its text has to follow any
// rename of those keys.
inline constexpr char kForumNotConfigured[] = "The forum is not configured: set \"Forum Host\" and \"Forum "
                                              "Board\" in the \"Links\" section of Data/Server.ini.";
inline constexpr char kWebsiteNotConfigured[] =
    "The web site is not configured: set \"Website\" in the \"Links\" section of Data/Server.ini.";
inline constexpr char kDownloadNotConfigured[] =
    "The download page is not configured: set \"Download Host\" in the \"Links\" section of Data/Server.ini.";

inline constexpr char kAboutCloseTip[] = "Dismiss this window";

} // namespace dv::console
