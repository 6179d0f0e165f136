/*
 * Builds the client's main window at fixed pixel positions. It holds the menus, the room
 * information strip, the tool and brush grids with the palette, the drawing pad and the docked
 * chat. The window does nothing until attach() binds it to a session, dialogs and link settings.
 * That call wires up the transcript, player list, chat input, audio, version check and pad, and
 * most handlers later dereference the session without a check. The session then drives the window
 * through view calls such as controlsChanged and padChanged, while clicks go back to the session's
 * pad, room and extras. The window also floats the chat into a window of its own, docks it back,
 * and stores its frame in twips when it closes.
 */
#include "client/ui/wMain.h"

#include "client/ui/Audio.h"
#include "client/ui/ChatControls.h"
#include "client/core/ChatInput.h"
#include "client/ui/ChatInputBox.h"
#include "client/core/ClientSession.h"
#include "client/core/ClientTexts.h"
#include "client/core/LineText.h"
#include "shared/Constants.h"
#include "shared/services/Dialogs.h"
#include "client/ui/Icons.h"
#include "client/ui/NicknameMessage.h"
#include "client/ui/PadWidget.h"
#include "client/ui/PodiumOverlay.h"
#include "client/core/Palette.h"
#include "client/core/PictureFiles.h"
#include "client/ui/ProfileWindows.h"
#include "client/ui/RoundCountdown.h"
#include "shared/Text.h"
#include "client/core/UserCommands.h"
#include "client/ui/VersionCheck.h"
#include "shared/services/mAPI.h"
#include "shared/services/wAbout.h"
#include "shared/services/wSplash.h"
#include "client/ui/wAlbum.h"
#include "client/ui/wChatBar.h"
#include "client/ui/wServers.h"
#include "client/ui/wSetupGame.h"
#include "client/ui/WordChoiceBar.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHostInfo>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScreen>
#include <QStandardPaths>
#include <QTime>

namespace dv::client {

using linetext::S;

namespace {

// Fixed geometry of the docked layout, in pixels (15 twips each).
constexpr int kWidth = 576;
// The tool column and the pad start here, just below the 50-pixel-high information box.
constexpr int kPadTop = 52;
constexpr int kBottomTop = 376;           // transcript and player list start below the pad
constexpr int kChatInputFromBottom = 22;  // 330 twips
constexpr int kTranscriptFromHeight = 398;  // 5970 twips
constexpr int kPlayersFromHeight = 377;     // 5655 twips
constexpr int kPlayersWidth = 181;          // 2715 twips

// A button's icon key, which also becomes its action's object name, followed by its What's This
// text and its tool tip.
struct ToolButton {
    const char* key;
    const char* description;
    const char* tip;
};
// The order matters. ButtonGrid places these two to a row, and buildTools makes entries 1 to 7 the
// exclusive drawing tools. CLEAR, UNDO and FILLTYPE stay outside that group.
constexpr ToolButton kTools[] = {
    {"CLEAR", "Clears the drawing area.", "Clear the picture"},
    {"ERASER", "Erase parts of the picture.", "Erase parts of the picture"},
    {"FREEHAND", "Freehand drawing mode.", "Draw in freehand mode"},
    {"LINE", "Draw using an elastic line.", "Use the 'elastic' lines tool"},
    {"BOX", "Draw box-shapes.", "Draw a box"},
    {"CIRCLE", "Draw elipses of any kind.", "Draw elipses and circles"},
    {"FLOOD", "Fill in parts of the picture.", "Fill an area with the selected colour"},
    {"SPRAY", "Spray/stippling effect.", "Use the spray paint tool"},
    {"UNDO", "Undo the last drawing action.", "Undo the last drawing action"},
    {"FILLTYPE", "Toggle hollow/solid filltype", "Change between hollow and solid fill-types..."},
};
// Brush positions 1 to 4 map to these entries at position - 1, both in attachPad and in
// showBrushBar.
constexpr ToolButton kBrushes[] = {
    {"SMALLBRUSH", "Small brush", "Small brush (1 pixel width)"},
    {"MEDIUMBRUSH", "Medium brush", "Medium brush (2 pixel width)"},
    {"LARGEBRUSH", "Large brush", "Large brush (4 pixel width)"},
    {"HUGEBRUSH", "Huge brush", "Huge brush (8 pixel width)"},
};

// An empty key sequence leaves the action without a shortcut.
QAction* Action(QObject* parent, const char* name, const char* caption, const QKeySequence& keys = {})
{
    auto* action = new QAction(QLatin1String(caption), parent);
    action->setObjectName(QLatin1String(name));
    action->setShortcut(keys);
    return action;
}

// A grid of tool buttons, two to a row, each driven by a keyed action.
QWidget* ButtonGrid(QWidget* parent, const char* name, const ToolButton* buttons, int count,
                    QActionGroup* group, int firstGrouped, int lastGrouped)
{
    auto* bar = new QWidget(parent);
    bar->setObjectName(QLatin1String(name));
    auto* grid = new QGridLayout(bar);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    for (int i = 0; i < count; ++i) {
        const QString key = QLatin1String(buttons[i].key);
        // FILLTYPE has no icon under its own key; it starts with the hollow picture, and
        // showToolBar swaps the icon to match the model's fill type.
        auto* action = new QAction(KeyedIcon(key == QLatin1String("FILLTYPE") ? QStringLiteral("FILLTYPE_HOLLOW") : key),
                                   QString(), bar);
        action->setObjectName(key);
        action->setToolTip(QLatin1String(buttons[i].tip));
        action->setWhatsThis(QLatin1String(buttons[i].description));
        // Actions in the firstGrouped to lastGrouped range, and FILLTYPE, can stay pressed, but
        // only the range joins the exclusive group, so FILLTYPE toggles on its own. With the range
        // 1 to 7, CLEAR (0) and UNDO (8) stay plain push actions.
        if ((i >= firstGrouped && i <= lastGrouped) || key == QLatin1String("FILLTYPE"))
            action->setCheckable(true);
        if (i >= firstGrouped && i <= lastGrouped)
            group->addAction(action);
        auto* button = new QToolButton(bar);
        button->setDefaultAction(action);
        button->setAutoRaise(true);
        button->setFixedSize(24, 24);
        // Button i goes to row i / 2 and column i % 2; index 4 lands at row 2, column 0.
        grid->addWidget(button, i / 2, i % 2);
    }
    return bar;
}

QLabel* CaptionLabel(QWidget* parent, const char* caption, QRect at)
{
    auto* label = new QLabel(QLatin1String(caption), parent);
    label->setGeometry(at);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

// A tool tip that shows wire text as it is: text that a tool tip would read
// as markup is escaped first.
QString PlainTip(const QByteArray& wire)
{
    const QString text = FromWire(wire);
    // Text that does not look like markup comes back unchanged; text that does is converted, so
    // the tip shows its characters literally.
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text) : text;
}

QLabel* ValueLabel(QWidget* parent, const char* name, QRect at)
{
    // Starts with the placeholder text until controlsChanged fills in the session's labels.
    auto* label = new QLabel(S(text::kLabelStart), parent);
    label->setObjectName(QLatin1String(name));
    // Room names and nicknames come from the server and other players:
    // shown as typed, never read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(at);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
}
} // namespace

// localHostName holds the function whose result is passed to the game setup window; by default it
// asks the system for the name.
wMain::wMain() : localHostName(&QHostInfo::localHostName)
{
    setObjectName(QStringLiteral("wMain"));
    m_central = new QWidget(this);
    setCentralWidget(m_central);
    buildMenus();
    buildInformation(m_central);
    buildTools(m_central);
    buildChat(m_central);
    // The client area is the design height converted from twips to pixels, less the menu bar's
    // height.
    resize(kWidth, kDesignHeightTwips / kTwipsPerPixel - menuBar()->sizeHint().height());
}

wMain::~wMain()
{
    // The transcripts, the player list and the pad belong to the session.
    delete m_chatBar;
    // The floating bar is deleted first so that it lets go of its views. Only an attached window
    // holds the session's transcript and pad view, so only then are they released.
    if (m_session) {
        rtbChat->Release(m_session->chat().transcript());
        m_session->pad().setView(nullptr);
    }
    // The list drops its model whether or not a session was attached.
    lvwUsers->setModel(nullptr);
}

void wMain::buildMenus()
{
    QMenu* main = menuBar()->addMenu(QStringLiteral("&Main"));
    mCONNECT = Action(this, "mCONNECT", "Connect..", QKeySequence(Qt::CTRL | Qt::Key_C));
    mDISCONNECT = Action(this, "mDISCONNECT", "Disconnect", QKeySequence(Qt::CTRL | Qt::Key_D));
    mLOADIMAGE = Action(this, "mLOADIMAGE", "Load Image..", QKeySequence(Qt::CTRL | Qt::Key_L));
    mSAVEIMAGE = Action(this, "mSAVEIMAGE", "Save Image..", QKeySequence(Qt::CTRL | Qt::Key_S));
    mEXIT = Action(this, "mEXIT", "Exit", QKeySequence(Qt::CTRL | Qt::Key_Q));
    main->addActions({mCONNECT, mDISCONNECT});
    main->addSeparator();
    main->addActions({mLOADIMAGE, mSAVEIMAGE});
    main->addSeparator();
    main->addAction(mEXIT);
    // Disconnect starts disabled; once a session is attached, controlsChanged sets Connect and
    // Disconnect from its control states.
    mDISCONNECT->setEnabled(false);

    QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    mEDITPROFILE = Action(this, "mEDITPROFILE", "User Profile", QKeySequence(Qt::CTRL | Qt::Key_U));
    mOPTIONS = Action(this, "mOPTIONS", "Options", QKeySequence(Qt::CTRL | Qt::Key_O));
    mOPTIONS->setEnabled(false);
    edit->addActions({mEDITPROFILE, mOPTIONS});

    QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
    QMenu* chatBar = view->addMenu(QStringLiteral("ChatBar"));
    mCHATBAR_FLOAT = Action(this, "mCHATBAR_FLOAT", "Float ChatBar");
    mCHATBAR_FLOAT->setCheckable(true);
    mCHATBAR_KEEPONTOP = Action(this, "mCHATBAR_KEEPONTOP", "Keep On Top");
    mCHATBAR_KEEPONTOP->setCheckable(true);
    mCHATBAR_KEEPONTOP->setChecked(true);
    // Keep On Top is checked by default but usable only while the bar floats; FloatChatBar enables
    // it and DockChatBar disables it again.
    mCHATBAR_KEEPONTOP->setEnabled(false);
    chatBar->addActions({mCHATBAR_FLOAT, mCHATBAR_KEEPONTOP});
    // The menu check drives floating: checking it floats the bar and unchecking it docks the bar.
    // Both calls return at once when the bar is already in that state.
    connect(mCHATBAR_FLOAT, &QAction::triggered, this, [this](bool checked) {
        if (checked)
            FloatChatBar();
        else
            DockChatBar();
    });
    connect(mCHATBAR_KEEPONTOP, &QAction::triggered, this, [this](bool checked) {
        // With no floating bar, the choice lives only in the check state; FloatChatBar applies it
        // to the next bar it makes.
        if (m_chatBar)
            mAPI::SetKeepOnTop(m_chatBar, checked);
    });
    mALBUM = Action(this, "mALBUM", text::kMenuAlbum);
    view->addAction(mALBUM);
    connect(mALBUM, &QAction::triggered, this, &wMain::openAlbum);

    QMenu* about = menuBar()->addMenu(QStringLiteral("&About"));
    mABOUT = Action(this, "mABOUT", "About", QKeySequence(Qt::CTRL | Qt::Key_A));
    mFORUM = Action(this, "mFORUM", "Go to Doodlevox forum..", QKeySequence(Qt::CTRL | Qt::Key_F));
    mWEBSITE = Action(this, "mWEBSITE", "Go to Doodlevox website..", QKeySequence(Qt::CTRL | Qt::Key_W));
    about->addAction(mABOUT);
    about->addSeparator();
    about->addActions({mFORUM, mWEBSITE});
    about->addSeparator();
    mCHECKVERSION = Action(this, "mCHECKVERSION", text::kMenuCheckVersion);
    about->addAction(mCHECKVERSION);

    // The player list's pop-up menu; it has no place on the menu bar.
    mUSERMENU = new QMenu(QStringLiteral("UserMenu"), this);
    mUSERMENU->setObjectName(QStringLiteral("mUSERMENU"));
    mUSERINFORMATION = Action(this, "mUSERINFORMATION", "User Information");
    mUSERMENU->addAction(mUSERINFORMATION);
    mADMINISTRATE = mUSERMENU->addMenu(QStringLiteral("Administrate"));
    mADMINISTRATE->setObjectName(QStringLiteral("mADMINISTRATE"));
    // Administrate starts disabled; controlsChanged enables it from the session's control states.
    mADMINISTRATE->setEnabled(false);
    mKICKUSER = Action(this, "mKICKUSER", "Kick User");
    mADMINISTRATE->addAction(mKICKUSER);

    connect(mCONNECT, &QAction::triggered, this, &wMain::connectCommand);
    // Like most handlers here, this one needs attach() to have set the session first.
    connect(mDISCONNECT, &QAction::triggered, this, [this] { m_session->Disconnect(); });
    connect(mEXIT, &QAction::triggered, this, &QWidget::close);
    connect(mEDITPROFILE, &QAction::triggered, this, &wMain::ShowProfileEditor);
    connect(mUSERINFORMATION, &QAction::triggered, this, &wMain::userInformation);
    connect(mKICKUSER, &QAction::triggered, this, &wMain::kickUser);
    connect(mABOUT, &QAction::triggered, this, &wMain::showAbout);
    connect(mFORUM, &QAction::triggered, this, [this] {
        // The address is read when the menu fires, from the link settings copied in attach().
        OpenMenuLink(this, m_links.forumUrl(), S(text::kForumNotConfigured), *m_dialogs);
    });
    connect(mWEBSITE, &QAction::triggered, this, [this] {
        OpenMenuLink(this, m_links.websiteAddress(), S(text::kWebsiteNotConfigured), *m_dialogs);
    });
}

void wMain::buildInformation(QWidget* central)
{
    // Positions inside the box are fixed pixels. The values on each row start at x 54 and x 244,
    // right after their right-aligned captions.
    fraInformation = new QGroupBox(QStringLiteral("Room Information"), central);
    fraInformation->setObjectName(QStringLiteral("fraInformation"));
    fraInformation->setGeometry(4, 0, kWidth - 8, 50);
    CaptionLabel(fraInformation, "Room:", {6, 15, 44, 16});
    labRoomName = ValueLabel(fraInformation, "labRoomName", {54, 15, 140, 16});
    CaptionLabel(fraInformation, "Admin:", {6, 31, 44, 16});
    labAdmin = ValueLabel(fraInformation, "labAdmin", {54, 31, 140, 16});
    CaptionLabel(fraInformation, "Word:", {196, 15, 44, 16});
    labWord = ValueLabel(fraInformation, "labWord", {244, 15, 110, 16});
    CaptionLabel(fraInformation, "Round:", {196, 31, 44, 16});
    labRounds = ValueLabel(fraInformation, "labRounds", {244, 31, 66, 16});
    // The countdown sits just right of the round count, on the second row.
    labTimeLeft = new RoundCountdown(fraInformation);
    labTimeLeft->setGeometry(312, 31, 42, 16);

    cmdStartGameSkipGo = new QPushButton(S(text::kSetupGame), fraInformation);
    cmdStartGameSkipGo->setObjectName(QStringLiteral("cmdStartGameSkipGo"));
    cmdStartGameSkipGo->setGeometry(358, 16, 100, 26);
    cmdStartGameSkipGo->setEnabled(false);
    chkAutoSkipGo = new QCheckBox(QStringLiteral("Auto-Skip Go"), fraInformation);
    chkAutoSkipGo->setObjectName(QStringLiteral("chkAutoSkipGo"));
    chkAutoSkipGo->setGeometry(464, 18, 100, 22);
    chkAutoSkipGo->setEnabled(false);
    // toggled also fires when the program sets the box, so the session's checked state follows
    // every change, not just clicks.
    connect(chkAutoSkipGo, &QCheckBox::toggled, this,
            [this](bool on) { m_session->state().SetAutoSkipGoChecked(on); });
    // Only the player's own click marks the entry and tells the server.
    connect(chkAutoSkipGo, &QCheckBox::clicked, this,
            [this](bool on) { m_session->room().AutoSkipGoClicked(on); });
    connect(cmdStartGameSkipGo, &QPushButton::clicked, this, &wMain::gameButtonClicked);
}

void wMain::buildTools(QWidget* central)
{
    fraToolsPalette = new QWidget(central);
    fraToolsPalette->setObjectName(QStringLiteral("fraToolsPalette"));
    // The column is as tall as the pad's outer height.
    fraToolsPalette->setGeometry(4, kPadTop, 52, PadWidget::kOuterHeight);

    // Both groups can have every button released (the tool reset and a
    // replayed brush width do that).
    auto* tools = new QActionGroup(this);
    tools->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    // Entries 1 to 7, ERASER to SPRAY, form the exclusive group. Ten buttons at 24 pixels make
    // five rows, so the grid is 48 by 120.
    tbrTools = ButtonGrid(fraToolsPalette, "tbrTools", kTools, 10, tools, 1, 7);
    tbrTools->setGeometry(2, 0, 48, 120);
    // FREEHAND and MEDIUMBRUSH are pressed at build time; after attach, refreshPad replaces these
    // with the model's choices.
    tbrTools->findChild<QAction*>(QStringLiteral("FREEHAND"))->setChecked(true);
    // The tag property names the current tool; showToolBar keeps it in step with the model.
    tbrTools->setProperty("tag", QStringLiteral("FREEHAND"));

    auto* brushes = new QActionGroup(this);
    brushes->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    tbrBrushes = ButtonGrid(fraToolsPalette, "tbrBrushes", kBrushes, 4, brushes, 0, 3);
    // Four brushes make two rows of two, 48 by 48.
    tbrBrushes->setGeometry(2, 124, 48, 48);
    tbrBrushes->findChild<QAction*>(QStringLiteral("MEDIUMBRUSH"))->setChecked(true);

    fraPalette = new QFrame(fraToolsPalette);
    fraPalette->setObjectName(QStringLiteral("fraPalette"));
    fraPalette->setGeometry(1, 176, 50, 146);
    // Cells go three to a row, 16 pixels apart; index 7 sits at column 1, row 2, at (17, 33). Each
    // cell carries its index, and the window's event filter turns a press on a cell into a palette
    // choice.
    for (int index = 0; index < int(PaletteColours.size()); ++index) {
        auto* cell = new QLabel(fraPalette);
        cell->setObjectName(QStringLiteral("labPalette"));
        cell->setProperty("index", index);
        cell->setGeometry(1 + 16 * (index % 3), 1 + 16 * (index / 3), 15, 15);
        cell->setAutoFillBackground(true);
        QPalette colours = cell->palette();
        colours.setColor(QPalette::Window, PaletteColours[std::size_t(index)]);
        cell->setPalette(colours);
        // Cell 0 starts framed as the selection; refreshPad later moves the frame to the model's
        // selected index.
        cell->setFrameStyle(index == 0 ? QFrame::Box : QFrame::NoFrame);
        cell->setCursor(Qt::PointingHandCursor);
        cell->setToolTip(S(text::kPaletteCellTip));
        cell->installEventFilter(this);
        labPalette.append(cell);
    }
    labColour = new QLabel(fraPalette);
    labColour->setObjectName(QStringLiteral("labColour"));
    // The colour indicator sits in the middle column, at x 17 and y 8 * 16 + 3 = 131.
    labColour->setGeometry(17, 8 * 16 + 3, 15, 15);
    labColour->setAutoFillBackground(true);
    QPalette black = labColour->palette();
    black.setColor(QPalette::Window, Qt::black);
    labColour->setPalette(black);
    labColour->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    labColour->setToolTip(S(text::kColourIndicatorTip));
    labColour->setCursor(Qt::PointingHandCursor);
    // Releasing the mouse on it opens the colour dialog, through the event filter.
    labColour->installEventFilter(this);

    picPad = new PadWidget(central);
    picPad->setObjectName(QStringLiteral("picPad"));
    picPad->move(60, kPadTop);
    fraWordChoice = new WordChoiceBar(central);
    // The word choice bar lies over the top of the pad and matches the pad's outer width.
    fraWordChoice->setGeometry(60, kPadTop, PadWidget::kOuterWidth, 36);
    // The chosen index goes straight to the session's extras.
    connect(fraWordChoice, &WordChoiceBar::chosen, this, [this](int index) { m_session->extras().ChooseWord(index); });

    // The clear confirmation sits over the pad's corner, hidden until asked.
    const int offsets[] = {0, 12};
    const Qt::GlobalColor inks[] = {Qt::black, Qt::white};
    // The message is made twice, in black and in white, the second 12 pixels lower. refreshPad
    // shows and hides both together.
    for (int i = 0; i < 2; ++i) {
        labClearMessage[i] = new QLabel(S(text::kClearConfirm), central);
        labClearMessage[i]->setObjectName(QStringLiteral("labClearMessage"));
        labClearMessage[i]->setAttribute(Qt::WA_TranslucentBackground);
        QPalette ink = labClearMessage[i]->palette();
        ink.setColor(QPalette::WindowText, inks[i]);
        labClearMessage[i]->setPalette(ink);
        labClearMessage[i]->move(64, kPadTop + 4 + offsets[i]);
        labClearMessage[i]->adjustSize();
        labClearMessage[i]->hide();
    }
}

void wMain::attachPad()
{
    // Binds the pad widget to the model and makes this window the pad's view. Then it connects
    // every tool and brush action to the model.
    DrawingPad& pad = m_session->pad();
    picPad->attach(pad);
    pad.setView(this);
    for (int k = 0; k < kToolButtonCount; ++k) {
        const auto key = ToolKey(k);
        connect(toolAction(key), &QAction::triggered, this, [this, key] {
            // The click reaches the model only while the bar is enabled; either way, the bars are
            // redrawn from the model.
            if (tbrTools->isEnabled())
                m_session->pad().ToolClick(key);
            showClickedBars();
        });
    }
    for (int position = 1; position <= kBrushCount; ++position) {
        // Brush positions count from 1: position 1 is SMALLBRUSH at kBrushes[0].
        QAction* brush = tbrBrushes->findChild<QAction*>(QLatin1String(kBrushes[position - 1].key));
        connect(brush, &QAction::triggered, this, [this, position] {
            if (tbrBrushes->isEnabled())
                m_session->pad().BrushClick(position);
            showClickedBars();
        });
    }
    connect(mLOADIMAGE, &QAction::triggered, this, &wMain::loadImage);
    connect(mSAVEIMAGE, &QAction::triggered, this, &wMain::saveImage);
    // Shows the model's controls once all the actions are connected.
    refreshPad();
}

void wMain::showClickedBars()
{
    // The click toggled its button before the model had its say; a click on
    // the pressed tool or brush changes nothing in the model, yet released
    // the button. Show the model's bars whether or not they changed.
    refreshPad();
    showToolBar(m_session->pad().controls());
    showBrushBar(m_session->pad().controls());
}

QAction* wMain::toolAction(ToolKey key) const
{
    // Finds the action by its object name, which ButtonGrid set to the key.
    return tbrTools->findChild<QAction*>(QLatin1String(ToolKeyName(key)));
}

void wMain::padChanged(const QRect& area)
{
    picPad->padChanged(area);
    // After the widget repaints the area, the shown controls are compared with the model's.
    refreshPad();
}

void wMain::refreshPad()
{
    // Each part is shown again only when it changed: a replayed frame that
    // changes nothing, or only the pen, touches no palette cell.
    const PadControls& c = m_session->pad().controls();
    // Stores the controls about to be shown and keeps the previous ones for comparison. An empty
    // optional means nothing was shown before, so every part is drawn.
    const std::optional<PadControls> was = std::exchange(m_shownPadControls, c);
    if (!was || was->pressedTool != c.pressedTool || was->tool != c.tool ||
        was->fillTypePressed != c.fillTypePressed || was->fillTypePicture != c.fillTypePicture)
        showToolBar(c);
    if (!was || was->pressedBrush != c.pressedBrush)
        showBrushBar(c);
    for (int index = 0; index < labPalette.size(); ++index) {
        const bool selected = index == c.selectedPalette;
        // Only cells whose selection changed get restyled; a move from 2 to 5 touches cells 2 and
        // 5 only.
        if (!was || selected != (index == was->selectedPalette))
            labPalette[index]->setFrameStyle(selected ? QFrame::Box : QFrame::NoFrame);
    }
    if (!was || was->currentColour != c.currentColour || was->indicatorTextColour != c.indicatorTextColour) {
        QPalette indicator = labColour->palette();
        indicator.setColor(QPalette::Window, c.currentColour);
        // The indicator's text colour arrives as a packed RGB value.
        indicator.setColor(QPalette::WindowText, QColor::fromRgb(QRgb(c.indicatorTextColour)));
        labColour->setPalette(indicator);
    }
    if (!was || was->clearMessageVisible != c.clearMessageVisible)
        for (QLabel* label : labClearMessage)
            label->setVisible(c.clearMessageVisible);
}

// The buttons show the model's state, also right after a click toggled them.
void wMain::showToolBar(const PadControls& c)
{
    for (int k = 0; k < kToolButtonCount; ++k) {
        // Keys that are not drawing tools are skipped here; the fill type button is set next from
        // its own fields.
        const auto key = ToolKey(k);
        if (IsDrawingTool(key))
            toolAction(key)->setChecked(c.pressedTool == key);
    }
    QAction* fillType = toolAction(ToolKey::FillType);
    fillType->setChecked(c.fillTypePressed);
    const QString picture = c.fillTypePicture == kPictureSolid ? QStringLiteral("FILLTYPE_SOLID")
                                                               : QStringLiteral("FILLTYPE_HOLLOW");
    // The picture property remembers the icon key, so the icon is reloaded only when the fill type
    // picture changes.
    if (fillType->property("picture").toString() != picture) {
        fillType->setIcon(KeyedIcon(picture));
        fillType->setProperty("picture", picture);
    }
    tbrTools->setProperty("tag", QLatin1String(ToolKeyName(c.tool)));
}

void wMain::showBrushBar(const PadControls& c)
{
    for (int position = 1; position <= kBrushCount; ++position)
        tbrBrushes->findChild<QAction*>(QLatin1String(kBrushes[position - 1].key))
            ->setChecked(position == c.pressedBrush);
}

// The colour and file dialogs run the event loop: by the time the player
// answers, a frame may have taken the pad away or ended the connection. The
// answer is used only when the player's part is still the one it was asked
// for and the control is still enabled.
void wMain::chooseCustomColour()
{
    const std::uint64_t role = m_session->roleStamp();
    const auto colour = m_dialogs->chooseColour(this);
    if (colour && role == m_session->roleStamp() && labColour->isEnabled())
        m_session->padLink().CustomColourChosen(*colour);
}

void wMain::loadImage()
{
    const std::uint64_t role = m_session->roleStamp();
    const QString path = m_dialogs->chooseFile(
        this, {Dialogs::FileMode::Open, S(text::kLoadImageTitle), QString(), S(text::kImageFilter),
               QStandardPaths::writableLocation(QStandardPaths::PicturesLocation)});
    if (!path.isEmpty() && role == m_session->roleStamp() && mLOADIMAGE->isEnabled())
        m_session->padLink().LoadPicture(path);
}

void wMain::saveImage()
{
    // Unlike loading, saving has no role or enabled check after the dialog, so the pad is saved
    // whatever happened while the dialog was up.
    const QString path = m_dialogs->chooseFile(
        this, {Dialogs::FileMode::Save, S(text::kSaveImageTitle), DefaultPictureName(QTime::currentTime()),
               S(text::kImageFilter), QStandardPaths::writableLocation(QStandardPaths::PicturesLocation)});
    if (!path.isEmpty())
        m_session->padLink().SavePicture(path);
}

void wMain::buildChat(QWidget* central)
{
    rtbChat = new TranscriptBox(central);
    txtChat = MakeChatLine(central);
    lvwUsers = MakePlayerListView(central);
    // In the docked list, a right click pops up the user menu directly. The floating bar signals
    // instead, and FloatChatBar connects that signal to the same menu.
    AddChatControlsMouse(
        rtbChat, txtChat, lvwUsers, [this] { userInformation(); },
        [this](const QPoint& at) { mUSERMENU->popup(at); });
}

void wMain::attach(ClientSession& session, Dialogs& dialogs, const LinkSettings& links)
{
    // The chat is attached before the pad because attachChat makes the audio and chat sender that
    // later windows and the floating bar use.
    m_session = &session;
    m_dialogs = &dialogs;
    m_links = links;
    rtbChat->Show(session.chat().transcript());
    ShowPlayers(lvwUsers, &session.playerModel());
    controlsChanged();
    attachChat();
    attachPad();
    // The podium overlay is a child of the pad widget, so it lies over the drawing.
    m_podium = new PodiumOverlay(session.podium(), picPad);
}

void wMain::openAlbum()
{
    // An existing album window is reused; otherwise a new one is made.
    if (!m_album)
        m_album = new wAlbum(m_session->album(), *m_dialogs, this);
    m_album->show();
    m_album->raise();
    m_album->activateWindow();
}

void wMain::attachChat()
{
    ClientSession& session = *m_session;
    m_audio = new Audio(session, this);
    m_commands = std::make_unique<UserCommands>(session, *this);
    m_chatSender = std::make_unique<ChatSender>(session, *m_commands);
    // The docked input plays a key click through the audio made just above; the floating bar's
    // input plays none.
    new ChatInputBox(txtChat, *m_chatSender, [this] { m_audio->PlaySoundEvent(SoundEvent::KeyClick); });
    m_versionCheck = new VersionCheck(this, mCHECKVERSION, session, *m_dialogs, m_links);
    connect(mCHECKVERSION, &QAction::triggered, m_versionCheck, &VersionCheck::start);
}

// ---- load, resize, unload ----------------------------------------------------------------

void wMain::Load()
{
    ClientSession& session = *m_session;
    // The banner and two system lines open the transcript before the window is shown.
    session.chat().transcript().WriteBanner();
    session.chat().AddChatLine(S(text::kSystem), QString(), colour::kBlack);
    session.chat().AddChatLine(S(text::kSystem), S(text::kBetaNote), colour::kBlack);

    setWindowTitle(WindowCaption(QStringLiteral("Client")));
    const QRect frame = storedFrame();
    // The frame is applied both before and after show(). Once the window is shown its decoration
    // exists, so the second call subtracts the decoration and the outer height matches the stored
    // one.
    applyFrame(frame);
    // Freehand is pressed and the palette filled when the window is built.
    show();
    applyFrame(frame);
    // The width is fixed at the current width, and the height has the client's minimum in twips.
    mAPI::InstallSizeRule(this, mAPI::WidthRule::FixedAtCurrent, mAPI::kClientMinHeightTwips);

    session.nicknameFilter().AddMakerNames(ToWire(QHostInfo::localHostName()),
                                           session.state().options().exemptMachineName);

    const QByteArray nickname = session.state().nickname();
    // A nickname that is empty once spaces are removed, or that equals the default, counts as no
    // profile and leads to the profile question. Any other name keeps the splash up and starts its
    // timer.
    if (!QByteArray(nickname).replace(' ', "").isEmpty() && nickname != kDefaultNickname) {
        if (m_splash) {
            m_splash->raise();  // above the main window that was shown after it
            m_splash->tmrSplash->start();
        }
        return;
    }
    // Here the splash closes at once instead of waiting for its timer.
    if (m_splash)
        m_splash->close();
    if (m_dialogs->askYesNo(this, S(text::kCreateProfileTitle), S(text::kCreateProfileText)))
        ShowProfileEditor();
}

QRect wMain::storedFrame() const
{
    // Reads the stored height, top and left in twips and converts them to pixels. The fallbacks
    // passed for top and left centre the window. With 15 twips to a pixel, a 1080-pixel screen and
    // a 600-pixel window give (16200/2 - 9000/2)/15 = 240.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QString& path = m_session->state().settingsPath();
    const int minHeight = kMinMainHeightTwips / kTwipsPerPixel;
    // std::max keeps the upper bound at or above the minimum, so clamp stays valid on a screen
    // shorter than the minimum height.
    const int height = std::clamp(ReadMainHeight(path, kDesignHeightTwips) / kTwipsPerPixel, minHeight,
                                  std::max(minHeight, screen.height()));
    // The width is not stored; it is the frame's current width.
    const int width = frameGeometry().width();
    const int top = ReadMainTop(path, screen.height() * kTwipsPerPixel / 2 - height * kTwipsPerPixel / 2);
    const int left = ReadMainLeft(path, screen.width() * kTwipsPerPixel / 2 - width * kTwipsPerPixel / 2);
    return QRect(left / kTwipsPerPixel, top / kTwipsPerPixel, width, height);
}

void wMain::applyFrame(const QRect& frame)
{
    // The stored height is the outer height, so the decoration (frame height minus client height)
    // is taken off. Before the window is shown, that difference may be zero.
    resize(kWidth, frame.height() - (frameGeometry().height() - height()));
    move(frame.topLeft());
}

void wMain::setFrameHeight(int heightTwips)
{
    const int frameExtra = frameGeometry().height() - height();
    // Converts an outer height in twips to pixels, removes the decoration, and resizes the client
    // area.
    mAPI::ResizeWindow(this, QSize(width(), heightTwips / kTwipsPerPixel - frameExtra));
}

void wMain::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // No relayout happens while minimized or while the chat floats, so the docked controls keep
    // their places below the shortened window.
    if (isMinimized() || (m_session && m_session->chat().chatBarFloats()))
        return;
    layoutDocked();
}

void wMain::layoutDocked()
{
    const int inner = m_central->height();
    // The transcript and player list start at 376 and stretch with the client height, and std::max
    // stops negative heights. With a client height of 500, the transcript is 102 high and the
    // input sits at y 478.
    rtbChat->setGeometry(4, kBottomTop, kWidth - kPlayersWidth - 12, std::max(0, inner - kTranscriptFromHeight));
    txtChat->setGeometry(4, inner - kChatInputFromBottom, kWidth - kPlayersWidth - 12, 21);
    lvwUsers->setGeometry(kWidth - kPlayersWidth - 4, kBottomTop, kPlayersWidth, std::max(0, inner - kPlayersFromHeight));
}

void wMain::closeEvent(QCloseEvent* event)
{
    // Metrics are written in twips, and only when not minimized; the profile is saved either way.
    if (m_session) {
        if (!isMinimized()) {
            const QRect frame = frameGeometry();
            WriteWindowMetrics({frame.height() * kTwipsPerPixel, frame.top() * kTwipsPerPixel,
                                frame.left() * kTwipsPerPixel},
                               m_session->state().settingsPath());
        }
        m_session->state().SaveProfile();
    }
    if (m_chatBar)
        m_chatBar->close();
    mAPI::RemoveSizeRule(this);
    // Every one of these windows that exists closes with the main window; null pointers are
    // skipped.
    for (QWidget* window : std::initializer_list<QWidget*>{m_servers, m_profile, m_userInfo, m_setupGame}) {
        if (window)
            window->close();
    }
    event->accept();
}

// ---- the floating chat bar -------------------------------------------------------------------

void wMain::FloatChatBar()
{
    // Already floating: nothing changes.
    if (m_chatBar)
        return;
    mCHATBAR_FLOAT->setChecked(true);
    mCHATBAR_KEEPONTOP->setEnabled(true);
    // Floating from here on: the bar shows the transcript, and the docked
    // layout stays as it is.
    m_session->chat().FloatChatBar();
    rtbChat->Release(m_session->chat().transcript());
    // The docked chat falls below the shortened window. The limits come back
    // with the user's next resize, which shows the docked chat again.
    setFrameHeight(kFloatingHeightTwips);
    mAPI::InstallSizeRule(this, mAPI::WidthRule::FixedAtCurrent, mAPI::kClientMinHeightTwips);

    // The bar is made after the session floats the chat, so it shows the transcript the main
    // window just released.
    m_chatBar = new wChatBar(*m_session, *m_chatSender, this);
    // The bar's closing signal docks the chat, so closing the bar by its own close box ends in
    // DockChatBar.
    connect(m_chatBar, &wChatBar::closing, this, &wMain::DockChatBar);
    connect(m_chatBar, &wChatBar::userInformationRequested, this, &wMain::userInformation);
    connect(m_chatBar, &wChatBar::userMenuRequested, this, [this](const QPoint& at) { mUSERMENU->popup(at); });
    mAPI::SetKeepOnTop(m_chatBar, mCHATBAR_KEEPONTOP->isChecked());
    // It is placed before show(), using the bar's own height.
    placeChatBar();
    // controlsChanged now also sets the floating input's enabled state.
    controlsChanged();
    m_chatBar->show();
}

void wMain::placeChatBar()
{
    // Below the main window, or at the screen's bottom when that would put
    // the bar too low.
    const QRect main = frameGeometry();
    const QRect screenArea = screen()->geometry();
    const int screenBottom = screenArea.top() + screenArea.height();
    // If less than 800 twips of screen are left below the main window, the bar goes up so that its
    // bottom meets the screen's bottom, leaving room for a frame as tall as the main window's.
    int top = main.top() + main.height();
    // The bar is not shown yet: its frame will be as high as the main
    // window's.
    if (top > screenBottom - mAPI::TwipsToPixelsY(800, this))
        top = screenBottom - m_chatBar->height() - (main.height() - height());
    m_chatBar->move(main.left(), top);
}

void wMain::DockChatBar()
{
    if (!m_chatBar)
        return;
    mCHATBAR_FLOAT->setChecked(false);
    mCHATBAR_KEEPONTOP->setEnabled(false);
    mAPI::InstallSizeRule(this, mAPI::WidthRule::FixedAtCurrent, mAPI::kClientMinHeightTwips);
    // Closing by its close box gets here from the bar's close event, after
    // the bar let go of the transcript.
    wChatBar* bar = m_chatBar;
    // m_chatBar is cleared and the bar's signals to this window are cut before close(), so the
    // closing signal does not call back into DockChatBar.
    m_chatBar = nullptr;
    bar->disconnect(this);
    bar->close();
    // The session docks the chat only after the bar has let go of the transcript; then the docked
    // box shows it.
    m_session->chat().DockChatBar();
    rtbChat->Show(m_session->chat().transcript());
    // layoutDocked is called directly, so the docked controls are placed even if the height was
    // already the docked one and no resize event follows.
    setFrameHeight(kDockedHeightTwips);
    layoutDocked();
    // The transcript got its lines while it was laid out for another height.
    rtbChat->ensureCursorVisible();
    focusChatInput();
}

// ---- ClientView -----------------------------------------------------------------------------

void wMain::controlsChanged()
{
    const ControlStates& c = m_session->controls();
    mCONNECT->setEnabled(c.mCONNECT);
    mDISCONNECT->setEnabled(c.mDISCONNECT);
    // A loaded picture goes onto the pad: not while the pad is off.
    mLOADIMAGE->setEnabled(c.mLOADIMAGE && c.picPad);
    mADMINISTRATE->setEnabled(c.mADMINISTRATE);
    picPad->setEnabled(c.picPad);
    tbrTools->setEnabled(c.tbrTools);
    tbrBrushes->setEnabled(c.tbrBrushes);
    fraPalette->setEnabled(c.fraPalette);
    chkAutoSkipGo->setEnabled(c.chkAutoSkipGo);
    txtChat->setEnabled(c.txtChat);
    // The floating bar's input has a flag of its own.
    if (m_chatBar)
        m_chatBar->txtChat->setEnabled(c.chatBarInput);
    cmdStartGameSkipGo->setText(FromWire(c.gameButtonCaption));
    cmdStartGameSkipGo->setEnabled(c.cmdStartGameSkipGo);
    // Each call starts from the application palette, so an earlier green or red goes away when the
    // colour is neither.
    QPalette face = QGuiApplication::palette();
    if (c.gameButtonColour == ButtonColour::Green)
        face.setColor(QPalette::Button, QColor(0, 255, 0));
    else if (c.gameButtonColour == ButtonColour::Red)
        face.setColor(QPalette::Button, QColor(255, 0, 0));
    cmdStartGameSkipGo->setPalette(face);

    const RoomLabels& l = m_session->labels();
    labRoomName->setText(FromWire(l.labRoomName));
    // Only the room name and the word carry their full text as a tool tip as well.
    labRoomName->setToolTip(PlainTip(l.labRoomName));
    labAdmin->setText(FromWire(l.labAdmin));
    labWord->setText(FromWire(l.labWord));
    labWord->setToolTip(PlainTip(l.labWord));
    labRounds->setText(FromWire(l.labRounds));
    // The countdown and the word choice come from the extras and are refreshed with every controls
    // change.
    labTimeLeft->ShowSecondsLeft(m_session->extras().secondsLeft());
    fraWordChoice->ShowChoice(m_session->extras());
}

void wMain::playSoundEvent(SoundEvent event)
{
    // Sounds are skipped until attach has made the audio.
    if (m_audio)
        m_audio->PlaySoundEvent(event);
}

void wMain::focusChatInput()
{
    const wChatBar* bar = m_chatBar.data();
    // Focus goes to the floating bar's input while the bar exists and to the docked input
    // otherwise; a disabled input gets no focus.
    QLineEdit* input = bar ? bar->txtChat : txtChat;
    if (input->isEnabled())
        input->setFocus();
}

void wMain::showUserInfo(const QList<QByteArray>& fields)
{
    // One user information window is kept and refilled for every answer.
    if (!m_userInfo)
        m_userInfo = new wUserInfo(this);
    m_userInfo->fill(fields);
    m_userInfo->show();
    m_userInfo->raise();
}

wChatBar* wMain::chatBar() const
{
    return m_chatBar;
}

void wMain::openGameSetup()
{
    // A dialog just closed is hidden and waits to be deleted: a fresh one
    // takes its place.
    if (m_setupGame && m_setupGame->isVisible()) {
        m_setupGame->raise();
        m_setupGame->activateWindow();
        return;
    }
    // The new dialog is loaded with the name from localHostName.
    m_setupGame = new wSetupGame(*m_session, this);
    m_setupGame->Load(localHostName());
}

void wMain::addWordListNames(const QList<QByteArray>& names)
{
    // Word list answers that arrive with no setup dialog are dropped.
    if (m_setupGame)
        m_setupGame->AddWordlistNames(names);
}

void wMain::wordListsComplete()
{
    if (m_setupGame)
        m_setupGame->WordlistComplete();
}

void wMain::noWordLists()
{
    if (!m_setupGame)
        return;
    m_setupGame->NoWordlists();
    // A modal box runs its own event loop: shown from here, the socket's next
    // read would be dispatched inside this frame's handler. It waits until the
    // dispatcher has returned. One box at a time: answers that arrive while
    // it is pending or up would otherwise stack boxes inside boxes.
    if (m_noWordListsBox)
        return;
    m_noWordListsBox = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // By the time the queued box runs, the setup dialog may be gone; the main window is
            // then its parent.
            QWidget* parent = m_setupGame ? static_cast<QWidget*>(m_setupGame) : this;
            m_dialogs->warning(parent, S(text::kNoWordlistsTitle), S(text::kNoWordlistsText));
            m_noWordListsBox = false;
        },
        Qt::QueuedConnection);
}

wSetupGame* wMain::setupGameWindow() const
{
    return m_setupGame;
}

wServers* wMain::serverBrowser() const
{
    return m_servers;
}

wUserProfile* wMain::profileEditor() const
{
    return m_profile;
}

wUserInfo* wMain::userInfoWindow() const
{
    return m_userInfo;
}

// ---- commands ----------------------------------------------------------------------------------

void wMain::ShowProfileEditor()
{
    // The profile editor takes the audio, so it can only be made after attach.
    if (!m_profile)
        m_profile = new wUserProfile(*m_session, *m_audio, *m_dialogs, this);
    m_profile->showWithNicknameSelected();
}

void wMain::showReservedNickname()
{
    // The reserved-name box asks yes or no; yes opens the profile editor.
    if (ShowReservedNicknameMessage(this, ReservedNicknameForm::YesNo, *m_dialogs))
        ShowProfileEditor();
}

void wMain::closeMainWindow()
{
    close();
}

void wMain::nicknameChanged()
{
    if (m_profile)
        m_profile->refillNickname();
}

void wMain::setSplash(wSplash* splash)
{
    m_splash = splash;
}

void wMain::gameButtonClicked()
{
    // The room decides what the button does; a true result asks for the setup dialog.
    if (m_session->room().GameButtonClicked())
        openGameSetup();
}

void wMain::connectCommand()
{
    // A blocked nickname shows the reserved-name message instead of the server browser.
    if (m_session->nicknameFilter().IsNicknameBlocked(m_session->state().nickname())) {
        showReservedNickname();
        return;
    }
    // The browser is made once; later commands bring it to the front.
    if (m_servers) {
        m_servers->raise();
        m_servers->activateWindow();
        return;
    }
    m_servers = new wServers(*m_session, *m_dialogs, this);
    m_servers->showBrowser();
}

std::int32_t wMain::selectedUserId() const
{
    // Both lists show the model's rows in its order.
    const wChatBar* bar = m_chatBar.data();
    const QTreeView* list = bar ? bar->lvwUsers : lvwUsers;
    const QModelIndex current = list->currentIndex();
    // A current row that is not selected counts as none and gives id 0, which the callers read as
    // no user.
    if (!current.isValid() || !list->selectionModel()->isRowSelected(current.row(), {}))
        return 0;
    return m_session->players().IdAt(current.row());
}

void wMain::userInformation()
{
    if (!m_session->IsConnected())
        return;
    if (const std::int32_t id = selectedUserId())
        m_session->room().RequestUserInfo(id);
}

void wMain::kickUser()
{
    if (!m_session->IsConnected())
        return;
    const std::int32_t id = selectedUserId();
    if (!id)
        return;
    // A player with no text gets an empty name in the prompt.
    const QString name = FromWire(m_session->players().Text(id).value_or(QByteArray()));
    const auto reason = m_dialogs->getText(this, S(text::kKickTitle),
                                           S(text::kKickPromptStart) + name + S(text::kKickPromptEnd),
                                           S(text::kKickDefaultReason));
    // A cancelled prompt kicks nobody; an empty reason still kicks.
    if (reason)
        m_session->room().KickUser(id, ToWire(*reason));
}

void wMain::showAbout()
{
    wAbout* about = wAbout::ShowAbout(this);
    // The about box's close button plays the mouse click sound.
    connect(about, &wAbout::closeClicked, this, [this] { m_audio->PlaySoundEvent(SoundEvent::MouseClick); });
    // The about box is the connection's context, so the connection ends with it.
    connect(about, &wAbout::pictureDoubleClicked, about, [this, about] {
        m_dialogs->information(about, S(text::kJokeTitle), S(text::kJokeText));
    });
}

bool wMain::eventFilter(QObject* watched, QEvent* event)
{
    // The palette cells and the colour indicator: a disabled widget still
    // passes its events through its filters, but must do nothing.
    if (const auto* control = qobject_cast<QWidget*>(watched); control && !control->isEnabled())
        return QMainWindow::eventFilter(watched, event);
    if (event->type() == QEvent::MouseButtonPress) {
        // Any mouse button selects a palette cell.
        if (const int index = labPalette.indexOf(qobject_cast<QLabel*>(watched)); index >= 0) {
            m_session->pad().PalettePress(index);
            return true;
        }
    }
    // The dialog opens on release, and only when the mouse is released inside the indicator, so
    // dragging off it cancels.
    if (watched == labColour && event->type() == QEvent::MouseButtonRelease &&
        labColour->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint())) {
        chooseCustomColour();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

} // namespace dv::client
