// The bridge of a page that finds no core: it answers the core's commands and the shell services
// from samples kept in memory and emits the core's events, so every service runs as it does
// against a core. Nothing is persisted; a reload starts over.
import type { Bridge, EventHandler, Unlisten } from '../services/bridge';
import { STORE_FILE, STORE_KEY } from '../services/WorkspaceStoreService';
import { preferredPort } from '../services/ports';
import { normalisePath } from '../services/workspaces';
import { projectSessionId, resolveRunners, sessionIdFor } from '../services/runners';
import type { PortRecord, Project, ScanReport, Workspace } from '../services/types';
import type { SystemInfo } from '../services/diagnostics';
import { SAMPLE_ROOT, SAMPLE_RUNNING, sampleCodeWorkspaceReport, sampleFolderReport, sampleProject, sampleWorkspaces } from './samples';
import { SampleEnvironmentStore } from './SampleEnvironmentStore';
import { SampleBranchStore } from './SampleBranchStore';
import { SimulatedShell } from './SimulatedShell';
import { sampleDocument } from './sampleDocs';
import { choosePort, composeRunCommand, isServerCommand, trimWhiteSpace } from './runRules';

/** How long a started command or Storybook takes to answer on its port. */
export const READY_MS = 700;

export interface PreviewBridgeOptions {
  /** The page address's query: "workspaces=none" starts without workspaces. */
  search?: string;
  /** Opens an address in a new browser tab. */
  openTab?: (url: string) => void;
  /** The developer console. */
  log?: (text: string) => void;
  now?: () => number;
  userAgent?: string;
}

type Args = Record<string, unknown>;

/** What the session's shell runs: its project's command and the port that command prefers. */
interface SessionProject {
  command: string;
  preferred: number;
}

const lastSegment = (path: string) => path.split(/[\\/]/).filter(Boolean).pop() ?? '';
/** Answers cross as JSON, as they would from the core: no caller shares an object with the bridge. */
const wire = (value: unknown): unknown => (value === undefined ? null : JSON.parse(JSON.stringify(value)));
const errorText = (error: unknown) => (typeof error === 'string' ? error : error instanceof Error ? error.message : String(error));

export class PreviewBridge implements Bridge {
  readonly sampleData = true;
  #listeners = new Map<string, Set<EventHandler>>();
  #stores = new Map<string, Map<string, unknown>>();
  /** The port book: one booking per session id. */
  #book = new Map<string, PortRecord>();
  /** Sessions with a started run command, which Ctrl+C ends with an exit event. */
  #runs = new Set<string>();
  #shells = new Map<string, SimulatedShell>();
  #started = new Map<string, SessionProject>();
  #environment = new SampleEnvironmentStore();
  #git = new SampleBranchStore();
  #openTab: (url: string) => void;
  #log: (text: string) => void;
  #now: () => number;
  #userAgent: string;

  constructor(options: PreviewBridgeOptions = {}) {
    this.#openTab = options.openTab ?? ((url) => void window.open(url, '_blank', 'noopener'));
    this.#log = options.log ?? ((text) => console.log(text));
    this.#now = options.now ?? (() => Date.now());
    this.#userAgent = options.userAgent ?? globalThis.navigator?.userAgent ?? '';
    const search = options.search ?? globalThis.location?.search ?? '';
    if (new URLSearchParams(search).get('workspaces') === 'none') return;
    const workspaces = sampleWorkspaces();
    this.#stores.set(STORE_FILE, new Map([[STORE_KEY, workspaces]]));
    // Two sample projects run from the start, each listening on its preferred port.
    for (const project of workspaces[0].projects.filter((p) => SAMPLE_RUNNING.includes(p.id))) {
      const port = preferredPort(project);
      const command = project.default_command.trim();
      const id = projectSessionId(workspaces[0].id, project.id);
      this.#book.set(id, { project_id: id, project_name: project.name, port, preferred: port, moved: false, listening: true, command });
      this.#runs.add(id);
    }
  }

  async invoke<T = unknown>(cmd: string, args: Args = {}): Promise<T> {
    try {
      return wire(await this.#answer(cmd, args ?? {})) as T;
    } catch (error) {
      throw errorText(error);
    }
  }

  listen(event: string, handler: EventHandler): Unlisten {
    let set = this.#listeners.get(event);
    if (!set) this.#listeners.set(event, (set = new Set()));
    set.add(handler);
    return () => {
      set!.delete(handler);
    };
  }

  /** Events reach listeners after the call that caused them has returned, in order. */
  #emit(event: string, payload: unknown): void {
    queueMicrotask(() => {
      for (const handler of [...(this.#listeners.get(event) ?? [])]) {
        try {
          handler(payload);
        } catch (error) {
          queueMicrotask(() => {
            throw error;
          });
        }
      }
    });
  }

  #answer(cmd: string, args: Args): unknown {
    const text = (key: string): string => {
      const value = args[key];
      if (typeof value !== 'string') throw `${cmd} needs the string argument ${key}`;
      return value;
    };
    const port = (key: string): number => {
      const value = args[key];
      if (!Number.isInteger(value) || (value as number) < 0 || (value as number) > 65535) throw `${cmd} needs a port number as ${key}`;
      return value as number;
    };
    const env = () => ({ path: text('path'), project_type: text('projectType') });
    switch (cmd) {
      case 'plugin:store|load':
      case 'plugin:store|save':
        return null;
      case 'plugin:store|get':
        return this.#store(text('store')).get(text('key')) ?? null;
      case 'plugin:store|set':
        this.#store(text('store')).set(text('key'), wire(args.value));
        return null;
      case 'plugin:dialog|open':
        return args.directory === true ? SAMPLE_ROOT : `${SAMPLE_ROOT}/team.code-workspace`;
      case 'plugin:opener|open_url':
      case 'open_doc_window':
        this.#openTab(text('url'));
        return null;
      case 'scan_folder':
        return this.#scan(normalisePath(text('path')));
      case 'import_code_workspace':
        return this.#withGit(sampleCodeWorkspaceReport());
      case 'inspect_project': {
        const path = normalisePath(text('path'));
        return { ...sampleProject(lastSegment(path) || 'project', 'Node', 'npm run dev'), path };
      }
      case 'read_project_git':
        return this.#git.gitInfo(text('path'));
      case 'read_projects_git': {
        if (!Array.isArray(args.paths)) throw `${cmd} needs the array argument paths`;
        return args.paths.map((path: unknown) =>
          typeof path === 'string'
            ? { path, info: this.#git.gitInfo(path), error: null }
            : { path: null, info: null, error: 'expected a folder path' },
        );
      }
      case 'list_git_branches':
        return this.#git.listBranches(text('path'));
      case 'plan_branch_switch':
        return this.#git.plan(text('path'), text('branch'));
      case 'switch_branch':
        return this.#git.switchBranch(text('path'), text('branch'), typeof args.base === 'string' ? args.base : null);
      case 'list_project_env':
        return this.#environment.list(env());
      case 'save_project_env':
        return this.#environment.save(env(), text('file'), text('key'), text('value'));
      case 'delete_project_env':
        return this.#environment.remove(env(), text('file'), text('key'));
      case 'read_project_doc':
        return sampleDocument(lastSegment(text('path')), text('kind'));
      case 'open_storybook': {
        const address = `http://127.0.0.1:${port('port')}`;
        return new Promise((resolve) => setTimeout(() => resolve(address), READY_MS));
      }
      case 'stop_storybook':
        return null;
      case 'open_in_editor':
        this.#log(`Open in editor: ${text('command')} ${text('path')}`);
        return null;
      case 'system_info':
        return this.#systemInfo();
      case 'open_shell':
        this.#openShell(text('projectId'), text('path'));
        return null;
      case 'write_to_pty':
        this.#shells.get(text('projectId'))?.type(text('data'));
        return null;
      case 'resize_pty':
        return null;
      case 'start_project':
        return this.#start(text, port, args.keepPort === undefined || args.keepPort === null ? undefined : port('keepPort'));
      case 'stop_project':
        this.#stop(text('projectId'));
        return null;
      case 'list_ports':
        return [...this.#book.values()].sort((a, b) => a.port - b.port);
      default:
        throw cmd.startsWith('plugin:') ? `${cmd} not found` : `command ${cmd} not found`;
    }
  }

  #store(name: string): Map<string, unknown> {
    let store = this.#stores.get(name);
    if (!store) this.#stores.set(name, (store = new Map()));
    return store;
  }

  /** The sample workspace kept at `root`, as a scan of that folder finds it now. */
  #scan(root: string): ScanReport {
    if (root === SAMPLE_ROOT) return this.#withGit(sampleFolderReport());
    const projects = sampleWorkspaces().find((w) => w.rootPath === root)?.projects ?? [];
    return this.#withGit({ projects, skipped: [], root_is_project: false });
  }

  /** Projects carry their repository's state as it is now, after any switch. */
  #withGit(report: ScanReport): ScanReport {
    const projects = report.projects.map((p) => {
      const info = this.#git.gitInfo(p.path);
      return { ...p, git_branch: info.branch, git: info.status };
    });
    return { ...report, projects };
  }

  #systemInfo(): SystemInfo {
    return {
      app_version: 'preview',
      built_at: Math.floor(this.#now() / 1000),
      os: 'browser',
      os_version: this.#userAgent,
      arch: 'n/a',
      home: null,
      zsh: null,
      oh_my_zsh: false,
      starship: false,
      bash_version: null,
    };
  }

  // --- sessions -----------------------------------------------------------------------------

  #openShell(id: string, path: string): void {
    if (this.#shells.has(id)) return;
    const project = () => this.#sessionProject(id, path);
    const booked = this.#book.get(id);
    const running = this.#runs.has(id) ? { command: booked?.command ?? project().command, port: booked?.port ?? project().preferred } : null;
    const shell = new SimulatedShell(
      path,
      {
        write: (data) => this.#emit('pty-output', { project_id: id, data }),
        project: () => ({ command: project().command, port: this.#book.get(id)?.port ?? project().preferred }),
        ran: () => this.#ran(id),
        interrupted: () => this.#interrupted(id),
      },
      running,
    );
    this.#shells.set(id, shell);
  }

  /**
   * The command the session was last started with; before any start, that of the stored project
   * (or runner) the session id names.
   */
  #sessionProject(id: string, path: string): SessionProject {
    const started = this.#started.get(id);
    if (started) return started;
    const workspaces = (this.#stores.get(STORE_FILE)?.get(STORE_KEY) ?? []) as Workspace[];
    let project: Project | undefined;
    let command = '';
    for (const w of workspaces) {
      for (const p of w.projects ?? []) {
        if (normalisePath(p.path) !== normalisePath(path)) continue;
        const own = projectSessionId(w.id, p.id);
        const runners = resolveRunners(p);
        const runner = runners.find((r) => sessionIdFor(own, r, runners.length) === id);
        if (id === own || runner) {
          project = p;
          command = runner?.command ?? p.default_command.trim();
        }
      }
    }
    return { command, preferred: preferredPort({ project_type: project?.project_type ?? 'Unknown', default_command: command, docs: project?.docs }) };
  }

  /**
   * As the core: book a port for a server command, compose the command line and type it. `keep`:
   * the port a restarted run had, booked again when no other session holds it.
   */
  #start(text: (key: string) => string, port: (key: string) => number, keep?: number): PortRecord {
    const id = text('projectId');
    const name = text('projectName');
    const type = text('projectType');
    const command = trimWhiteSpace(text('command'));
    const path = text('path');
    const preferred = port('preferred');
    // The shell opens before the run counts, so a new shell starts idle and takes the command.
    this.#openShell(id, path);
    this.#runs.add(id);
    this.#started.set(id, { command, preferred });
    let record: PortRecord = { project_id: id, project_name: name, port: preferred, preferred, moved: false, listening: false, command };
    if (isServerCommand(command)) {
      this.#book.delete(id);
      const taken = (p: number) => [...this.#book.values()].some((l) => l.port === p);
      const booked = keep !== undefined && !taken(keep) ? keep : choosePort(preferred, taken);
      record = { ...record, port: booked, moved: booked !== preferred, command: composeRunCommand(command, type, preferred, booked) };
      this.#book.set(id, record);
    }
    this.#shells.get(id)!.start(record.command);
    return record;
  }

  #stop(id: string): void {
    this.#shells.get(id)?.stop();
    this.#book.delete(id);
    this.#runs.delete(id);
  }

  /** A run command answers on its port a moment after it started. */
  #ran(id: string): void {
    const booking = this.#book.get(id);
    if (!booking) return;
    setTimeout(() => {
      if (this.#book.get(id) === booking) booking.listening = true;
    }, READY_MS);
  }

  /** Ctrl+C typed into the shell ends the run as the core sees a command end: port freed, exit 130. */
  #interrupted(id: string): void {
    this.#book.delete(id);
    if (this.#runs.delete(id)) this.#emit('project-exited', { project_id: id, exit_code: 130 });
  }
}
