// The workspace icon set: the eighteen glyph names offered by the workspace editor.
import type { Component } from 'svelte';
import {
  AppWindow, Box, Boxes, Briefcase, Cloud, Code, Cpu, Database, FolderKanban, Globe, Layers, Package,
  Rocket, Server, Smartphone, Sparkles, Workflow, Zap,
} from '@lucide/svelte';

export const WORKSPACE_ICONS: [string, Component<any>][] = [
  ['folder-kanban', FolderKanban],
  ['layers', Layers],
  ['box', Box],
  ['rocket', Rocket],
  ['code', Code],
  ['database', Database],
  ['globe', Globe],
  ['server', Server],
  ['smartphone', Smartphone],
  ['cpu', Cpu],
  ['boxes', Boxes],
  ['briefcase', Briefcase],
  ['sparkles', Sparkles],
  ['zap', Zap],
  ['cloud', Cloud],
  ['package', Package],
  ['workflow', Workflow],
  ['app-window', AppWindow],
];

const BY_NAME = new Map(WORKSPACE_ICONS);

export function iconComponent(name: string | undefined): Component<any> {
  return (name && BY_NAME.get(name)) || FolderKanban;
}

export const TYPE_LABELS: Record<string, string> = {
  Angular: 'Angular',
  Flutter: 'Flutter',
  SpringBoot: 'Spring Boot',
  Java: 'Java',
  Rust: 'Rust',
  Go: 'Go',
  Node: 'Node',
  Unknown: 'Other',
};

export function typeLabel(type: string): string {
  return TYPE_LABELS[type] ?? 'Other';
}

export const plural = (n: number, one: string, many: string) => `${n} ${n === 1 ? one : many}`;
