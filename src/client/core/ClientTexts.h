/*
 * Keeps the client's texts as inline constexpr char arrays grouped by the window or feature that
 * shows them, so each has one definition however many files include this header. Many are pieces
 * that callers join: their leading or trailing spaces show where a name, host or number goes, as
 * in "Connecting to server " + host + " ...". The multi-line texts carry their own \r\n breaks.
 * Some numbers written inside texts must agree with constants elsewhere.
 */
#pragma once
// Every text the client shows or sends, exactly as it stands, in one place.

namespace dv::client::text {

// ---- start-up and main window ----------------------------------------------
inline constexpr char kBannerCredit[] = " - a draw-and-guess party game by Quillpoke Inkworks";
// The four leading spaces belong to the text, so this line starts indented.
inline constexpr char kBannerHelp[] = "    Type /help, /h or /? for a list of commands.";
inline constexpr char kBetaNote[] =
    "Please note that this is an early beta release and has a lot of bugs/problems. Please check the About "
    "menu above for the Doodlevox site and public forum.";
inline constexpr char kCreateProfileTitle[] = "Create profile...";
// The hard \r\n breaks fix the layout line by line, and a blank line sets the closing question
// apart.
inline constexpr char kCreateProfileText[] =
    "Before connecting to any Doodlevox servers (you don't\r\n"
    "have to, you can practice instead if you want), you\r\n"
    "should set up your user profile. You can later edit\r\n"
    "the profile by going to the Edit -> User Profile menu.\r\n"
    "\r\n"
    "Would you like to edit your profile now?";

inline constexpr char kJokeTitle[] = "Psst...";
inline constexpr char kJokeText[] = "Double-clicking the picture will not make it draw any better.";
// These texts, with kUpdateNotConfigured and kDownloadNotConfigured, name the [Links] keys to add,
// so they must change whenever those key names change.
inline constexpr char kForumNotConfigured[] =
    "No forum address is set. Add \"Forum Host\" and \"Forum Board\" to the [Links] section of Client.ini.";
inline constexpr char kWebsiteNotConfigured[] =
    "No web-site address is set. Add \"Website\" to the [Links] section of Client.ini.";

// ---- speakers ----------------------------------------------------------------
inline constexpr char kSystem[] = "System";
inline constexpr char kServer[] = "Server";
inline constexpr char kAdmin[] = "ADMIN";
inline constexpr char kAdministrator[] = "ADMINISTRATOR";

// ---- connection and login ------------------------------------------------------
inline constexpr char kConnectingTo[] = "Connecting to server ";
inline constexpr char kConnectingEnd[] = " ...";
inline constexpr char kConnected[] = "Connected to server. Logging in...";
inline constexpr char kSendingPassword[] = "Sending password...";
inline constexpr char kRequestingUserList[] = "Requesting userlist...";
// The trailing " - " leaves room for the text that follows the prefix.
inline constexpr char kMotd[] = "MOTD - ";
// kOldVersion ends in "need ", so each continuation starts in lower case with no space of its own:
// either kOldVersionGoTo, the page and kOldVersionDownload, or kOldVersionNoDownload and then
// kDownloadNotConfigured.
inline constexpr char kOldVersion[] =
    "Sorry, but you are using an old version of the Doodlevox client. You will need ";
inline constexpr char kOldVersionGoTo[] = "to go to ";
inline constexpr char kOldVersionDownload[] = " and download the latest version.";
// Without a download address the line ends with kDownloadNotConfigured.
inline constexpr char kOldVersionNoDownload[] = "to download the latest version. ";
inline constexpr char kDisconnected[] = "Disconnected from server.";
// OnError picks kRefused or kHostNotFound by the socket error number and falls back to
// kSocketError for any other number.
inline constexpr char kRefused[] =
    "There doesn't appear to be a Doodlevox server running on the remote machine. If it is a valid Doodlevox "
    "server, then please try again later.";
inline constexpr char kHostNotFound[] =
    "The specified server cannot be found. The server machine may be offline or the address is incorrect.";
// The bracket opened here is closed by OnError, which adds "] - ", the description and a full
// stop.
inline constexpr char kSocketError[] = "Socket Error [";
// Shown in red when an arrival overflows the frame reader, just before the socket is closed.
inline constexpr char kReceiveOverflow[] =
    "The server sent more data than a message can hold without ending it. The connection has been closed.";
// The Part reason that Disconnect sends. kCommandPartReason has no full stop, and kQuitReason adds
// "(via CLI)", so the three reasons stay distinct.
inline constexpr char kQuitting[] = "Quitting.";
inline constexpr char kRoundsOf[] = " of ";
inline constexpr char kLabelStart[] = " -";

// ---- room --------------------------------------------------------------------
inline constexpr char kHasLeft[] = " has left (";
inline constexpr char kHasLeftEnd[] = ").";
// The action prefix has one star and the nickname-change prefix has two, and each has a space on
// both sides so it fits between speaker and text.
inline constexpr char kActionPrefix[] = " * ";
inline constexpr char kNickPrefix[] = " ** ";
inline constexpr char kNowKnownAs[] = " is now known as ";
inline constexpr char kMadeAdmin[] = " has been made into an admin.";
inline constexpr char kHasKicked[] = " has kicked ";
// The trailing ": " is followed by the operator's reason.
inline constexpr char kKickedByOperator[] =
    "You have been kicked from the server by the operator for the following reason: ";
inline constexpr char kServerHasQuit[] = "Server has quit: ";
// Joined as "** <name> has joined the room!", with no leading space, unlike kNickPrefix.
inline constexpr char kJoinedPrefix[] = "** ";
inline constexpr char kJoinedSuffix[] = " has joined the room!";
// Tells the lone player that drawing stays local while typed lines still go to the server.
inline constexpr char kPractice[] =
    "You are alone in this room, feel free to practice drawing. Your drawing actions will not be sent to the "
    "server. But anything you type will - use it as a rough indication of your ping.";
inline constexpr char kGettingUserInfo[] = "Please wait - getting user information...";
inline constexpr char kKickTitle[] = "Kick User..";
// The two halves wrap the player's name in the kick prompt. The 64 written here is part of the
// text only.
inline constexpr char kKickPromptStart[] = "Enter the reason why you are kicking ";
inline constexpr char kKickPromptEnd[] = ". You are limited to 64 characters.";
inline constexpr char kKickDefaultReason[] = "You are the weakest link, goodbye!";

// ---- game button ---------------------------------------------------------------
inline constexpr char kSetupGame[] = "Setup Game...";
inline constexpr char kSkipWord[] = "Skip Word!";

// ---- game messages ---------------------------------------------------------------
inline constexpr char kSettingUpGame[] = " is setting-up the game..";
inline constexpr char kNewRound[] = "A new round is starting!";
// The round line always counts to ten, whatever total the game was set up with.
inline constexpr char kRoundsOfTen[] = " of 10";
// These end in a colon and a space or in "is ", so the name or word follows directly. The hint is
// framed as kHintPrefix, the letters, then kEllipsis.
inline constexpr char kNewArtist[] = "A new artist has been selected to draw: ";
inline constexpr char kHintPrefix[] = "The word starts with ";
inline constexpr char kEllipsis[] = "...";
inline constexpr char kFoundTheWord[] = " has found the word!";
inline constexpr char kSkippedTheWord[] = " has skipped the word: ";
inline constexpr char kRoundOver[] = "The round is over, the word was ";
// The winner line reads as kWinnerPrefix, the name, then kWinnerSuffix. The rule is a line of ten
// dashes, a line of its own.
inline constexpr char kGameOverRule[] = "----------";
inline constexpr char kWinnerPrefix[] = "The game is over and the winner is ";
inline constexpr char kWinnerSuffix[] = " - well done!";
inline constexpr char kNextGame[] = "Another game will be starting in 10 seconds!";
// A single dash, with no spaces around it.
inline constexpr char kNoRounds[] = "-";

// ---- game setup dialog ------------------------------------------------------------
inline constexpr char kSetupCaption[] = "Setup Game...";
inline constexpr char kSetupInformationFrame[] = "Information";
// Like the other setup texts, this has no line breaks, so the dialog's label does the wrapping.
inline constexpr char kSetupInformation[] =
    "The game options are currently limited in this version. Select the wordlists you would like to use in "
    "your game from the list on the right, then hit Start Game! to begin.";
inline constexpr char kSetupOptionsFrame[] = "Options";
inline constexpr char kUnknownRoom[] = "Unknown room";
inline constexpr char kRoomNameSuffix[] = "'s room!";
inline constexpr char kRoomNameLabel[] = "Room name";
inline constexpr char kNoDescription[] = "nodesc";
inline constexpr char kDescriptionLabel[] = "Description";
// "(0 for none)" belongs to the label text itself.
inline constexpr char kPlayerLimitLabel[] = "Player limit (0 for none)";
inline constexpr char kTotalRoundsLabel[] = "Total rounds";
inline constexpr char kTimePerRoundLabel[] = "Time per round (in seconds)";
inline constexpr char kHintTimeLabel[] = "Hint time";
inline constexpr char kWordlistColumn[] = "WORDLIST";
inline constexpr char kWordlistTip[] = "Select which wordlists you would like to use in the game";
inline constexpr char kSetupWaiting[] = "Waiting...";
inline constexpr char kDownloadingWordlist[] = "Downloading wordlist...";
inline constexpr char kWordlistDownloaded[] = "Wordlist downloaded.";
inline constexpr char kNoWordlistsStatus[] = "No wordlists available.";
inline constexpr char kSelectAWordlist[] = "Select at least 1 wordlist!";
inline constexpr char kStartGame[] = "Start Game!";
inline constexpr char kStartGameTip[] = "Start the game with the above settings";
inline constexpr char kCancel[] = "Cancel";
inline constexpr char kCancelTip[] = "Cancel the new game and go back to the main Doodlevox window";
inline constexpr char kNoWordlistsTitle[] = "Server has no wordlists...";
// The \r\n breaks split the no-wordlist warning into three lines.
inline constexpr char kNoWordlistsText[] =
    "The server hasn't been setup properly and\r\n"
    "does not contain any word lists. Please let\r\n"
    "the server administrator of this server know!";

// ---- nickname filter ---------------------------------------------------------------
inline constexpr char kReservedTitle[] = "Reserved Nickname...";
// The text ends in a blank line, so kReservedOk, or kReservedYesNo for the Yes/No form that opens
// the profile editor, follows after an empty line.
inline constexpr char kReservedText[] =
    "Sorry, but you cannot use the nickname you have selected.\r\n"
    "It either contains offensive language, is a reserved\r\n"
    "name, or is the default profile name.\r\n"
    "\r\n";
inline constexpr char kReservedOk[] = "Click OK and please change your nickname.";
inline constexpr char kReservedYesNo[] = "Click Yes to be taken to the Profile window\r\nso you can edit your nickname.";

// ---- server browser -------------------------------------------------------------------
inline constexpr char kPublicPlaceholder[] = "Not supported yet.";
inline constexpr char kPublicPlaceholderNote[] = "I need a fast 24/7 host, contact me!";
inline constexpr char kNoIpTitle[] = "No IP Entered..";
// The break puts the Address textbox instruction on a second line.
inline constexpr char kNoIpText[] =
    "You need to select a server or enter a server IP address\r\ninto the Address textbox before you can connect.";
inline constexpr char kCantAddTitle[] = "Can't add favourite..";
// Each favourite field has its own refusal, all under the kCantAddTitle caption.
inline constexpr char kNeedAddress[] = "You need to enter an IP address for this entry!";
inline constexpr char kNeedName[] = "You need to enter a name for this entry!";
inline constexpr char kNeedDescription[] = "You need to enter a description for this entry!";
inline constexpr char kExistsTitle[] = "Already exists..";
inline constexpr char kExistsText[] = "This favourite already exists!";

// ---- chat input and slash commands ------------------------------------------------------
inline constexpr char kNotConnected[] = "Cannot send, not connected to a server.";
// The 3 here must match ChatSender::kMaxRepeats, which refuses the fourth identical line in a row.
inline constexpr char kRepeatRefused[] = "You cannot send the same text more than 3 times in a row.";
inline constexpr char kUnknownCommand[] = "Unknown command - type /help for command list.";
// A failure line is built as kCommandFailed, kCommandFailedIn, the command, kCommandFailedWas,
// then the error. The quote opened in kCommandFailedIn is closed by kCommandFailedWas.
inline constexpr char kCommandFailed[] = "Error encountered while processing a command ";
inline constexpr char kCommandFailedIn[] = "in DoUserCommand(). Command was '";
inline constexpr char kCommandFailedWas[] = "', error was ";
inline constexpr char kJoinFailed[] = "Error in StringArrayParsTogether. UBound = ";
inline constexpr char kConnectSyntax[] = "Syntax is /Connect <server_ip>.";
inline constexpr char kAlreadyDisconnected[] = "You are already disconnected.";
inline constexpr char kCommandPartReason[] = "Quitting";
inline constexpr char kNickSyntax[] = "Syntax is /NICK your_new_nickname. No spaces.";
inline constexpr char kNickRefused[] = "Sorry, but you cannot use this nickname. Please choose another.";
inline constexpr char kNickChanged[] = "Your nickname has now been changed to ";
inline constexpr char kMeSyntax[] = "Syntax is /ME <action>.";
inline constexpr char kQuitReason[] = "Quitting (via CLI).";
inline constexpr char kDebugTitle[] = "-- DEBUG INFORMATION --";
// The tabs line up the "=" signs of the debug lines. The values follow the "= ", and
// kDebugMotdLength opens a bracket for its value.
inline constexpr char kDebugQuitMessage[] = "Generic Quit Message\t = [000] False";
inline constexpr char kDebugChatBar[] = "ChatBar\t\t = ";
inline constexpr char kDebugMotdLength[] = "Server MOTD Length\t = [";
inline constexpr char kDebugConnected[] = "Connected Status\t = ";
// Each entry of kHelpLines is shown as one transcript line, with its spacing kept exactly as
// written.
inline constexpr const char* kHelpLines[] = {
    "Currently implemented commands:",
    "  /connect <server>   - Connect to <server> IP address.",
    "  /disconnect [reason] - Disconnect from server.",
    "  /nick <nickname>     - Change your nickname to <nickname>.",
    "  /part [reason]           - Leave room, optionally with [reason].",
    "  /me <action>           - 'perform' an action.",
    "  /clear                        - Clear chat buffer.",
    "  /quit                          - Quit Doodlevox. Doesn't work yet.",
    "  /debug                      - Print debugging info.",
};
// Answers of the commands the help leaves out.
inline constexpr char kJokeDrat[] = "Language! The pencils are blushing.";
inline constexpr char kJokeBlast[] = "Blast away all you like, the eraser has heard worse.";
inline constexpr char kJokeMaker[] = "Quillpoke Inkworks: proudly sharpening pencils since last Tuesday.";
inline constexpr char kJokeList[] = "The Inklings list is where doodles go to be discussed at great length.";
inline constexpr char kJokeChannel[] = "Pull up a beanbag, the Doodle Den never closes.";
inline constexpr char kJokeName[] = "Mortimer is still drawing that horse. It looks like a sofa.";
inline constexpr char kJokeAnimal[] = "The goat ate your last drawing. It said it tasted of crayon.";

// ---- sound events ----------------------------------------------------------------------------
inline constexpr char kPlaySound[] = "PlaySound";
// The event's number follows this text. SoundEvent defines 1 to 5.
inline constexpr char kUnknownSoundEvent[] = "An unknown sound event was passed: ";

// ---- version check ---------------------------------------------------------------------------
inline constexpr char kMenuCheckVersion[] = "Check for new version..";
inline constexpr char kUpdate[] = "Update";
inline constexpr char kUpToDate[] = "You are already running the latest version of the client.";
inline constexpr char kUpdateAvailable[] = "There is an updated Doodlevox client available for download!";
// The trailing " - " is followed by the error's description.
inline constexpr char kUpdateFailed[] = "There was an error checking for an update - ";
inline constexpr char kUpdateNotConfigured[] =
    "No update host is set. Add \"Update Host\" to the [Links] section of Client.ini.";
inline constexpr char kDownloadNotConfigured[] =
    "No download address is set. Add \"Download Host\" to the [Links] section of Client.ini.";

// ---- drawing pad, colours and pictures ----------------------------------------------------
inline constexpr char kClearConfirm[] = "Click CLEAR again to confirm...";
inline constexpr char kPaletteCellTip[] = "Select this colour as the current drawing colour";
inline constexpr char kColourIndicatorTip[] = "Display the custom palette window..";
// A custom colour is only seen on this player's own pad.
inline constexpr char kCustomColourNotice[] = "Note that other users will not see the newly selected colour.";
inline constexpr char kLoadImageTitle[] = "Select image to load...";
inline constexpr char kSaveImageTitle[] = "Enter filename for image...";
inline constexpr char kImageFilter[] = "All files...";
inline constexpr char kImageDefaultExtension[] = "*.*";
// The prefix and suffix frame a default file name ending in ".bmp".
inline constexpr char kImageNamePrefix[] = "Doodlevox";
inline constexpr char kImageNameSuffix[] = ".bmp";
inline constexpr char kPictureLoaded[] = "Loaded picture ";
inline constexpr char kPictureLoadError[] = "There was an error loading the picture: ";
inline constexpr char kPictureInvalidFormat[] =
    "Invalid fileformat. Only BMP, GIF, JPG, icon and Metafiles are supported.";
inline constexpr char kPictureSaved[] = "Picture saved as ";
// The bracket opened here is left for the caller to close after the error.
inline constexpr char kPictureSaveError[] = "There was an error saving the picture: [";

// ---- podium and album -------------------------------------------------------------------
inline constexpr char kPodiumTitle[] = "Game over!";
inline constexpr char kMenuAlbum[] = "Album";
inline constexpr char kAlbumTitle[] = "Album";
inline constexpr char kAlbumThisGame[] = "This game";
inline constexpr char kAlbumLastGame[] = "Last game";
// Shown while the album holds no pictures.
inline constexpr char kAlbumEmpty[] = "Each round's picture is kept here, for this game and the last one.";
inline constexpr char kAlbumSavePicture[] = "Save Picture...";
inline constexpr char kAlbumSaveTimelapse[] = "Save Timelapse...";
inline constexpr char kAlbumSaveSheet[] = "Save Contact Sheet...";
inline constexpr char kAlbumClose[] = "Close";
// Both filters are in Qt's file-dialog form: a description followed by the pattern in parentheses.
inline constexpr char kAlbumPngFilter[] = "PNG pictures (*.png)";
inline constexpr char kAlbumGifFilter[] = "GIF animations (*.gif)";
inline constexpr char kAlbumSaveFailed[] = "The file could not be written: ";
inline constexpr char kRoundCaption[] = "Round";
inline constexpr char kDrawnBy[] = "drawn by ";
inline constexpr char kFoundBy[] = "found by ";
// Spaces on both sides let it sit between two names in a caption.
inline constexpr char kFoundIt[] = " found it! ";
inline constexpr char kRoundSkipped[] = "skipped";
inline constexpr char kNobodyFound[] = "nobody found it";

// ---- beyond the original game (GameExtras) ------------------------------------------
inline constexpr char kChoosingAWord[] = " is choosing a word...";
// These wrap the guess in single quotes: "'cat' is close!".
inline constexpr char kCloseGuessStart[] = "'";
inline constexpr char kCloseGuessEnd[] = "' is close!";
inline constexpr char kChooseYourWord[] = "Choose the word to draw";
// Added after a count of seconds, as in "42 s".
inline constexpr char kSecondsShort[] = " s";
inline constexpr char kTimeLeftTip[] = "Seconds left in this round";
inline constexpr char kHintsLabel[] = "Number of hints";

} // namespace dv::client::text
